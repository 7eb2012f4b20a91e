#include "GuiTestSupport.h"

#include "gui/app/MessageService.h"
#include "gui/app/Startup.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

void whenModal(QObject* context, const QString& name, std::function<void(QWidget*)> act)
{
    auto* timer = new QTimer(context);
    QObject::connect(timer, &QTimer::timeout, context, [timer, name, act] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || w->objectName() != name)
            return;
        timer->stop();
        timer->deleteLater();
        act(w);
    });
    timer->start(10);
}

bool startOnDefaultData()
{
    vz::gui::messages().setRecording(true);
    QObject guard;
    whenModal(&guard, QStringLiteral("frmStartMessage"), [](QWidget* w) {
        w->findChild<QCheckBox*>(QStringLiteral("Check1"))->setChecked(false);
        QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("OKButton")), Qt::LeftButton);
    });
    return vz::gui::Main({QStringLiteral("vellzip")});
}
