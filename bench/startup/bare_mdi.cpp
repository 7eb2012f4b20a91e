// The floor for start-up to first paint: a bare MDI main window (menu bar, tool bar, status bar,
// an MDI area) linked with the Qt modules the program's main window needs at start, and none it
// loads later. It ends as soon as its window has painted for the first time.
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenuBar>
#include <QPrinterInfo>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QUrl>

#include <cstdio>
#include <unistd.h>

namespace {

class ExitAfterFirstPaint : public QObject
{
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window()->objectName() == QLatin1String("bare")) {
            QMetaObject::invokeMethod(
                this,
                [] {
                    std::fflush(stdout);
                    _exit(0);
                },
                Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    ExitAfterFirstPaint exitAfterFirstPaint;
    application.installEventFilter(&exitAfterFirstPaint);
    QMainWindow window;
    window.setObjectName(QStringLiteral("bare"));
    window.setWindowTitle(QStringLiteral("bare MDI"));
    auto* area = new QMdiArea(&window);
    window.setCentralWidget(area);
    for (const char* name : {"&File", "&Edit", "&View", "&Data", "&Window", "&Help"}) {
        QMenu* menu = window.menuBar()->addMenu(QString::fromLatin1(name));
        for (int i = 0; i < 8; ++i)
            menu->addAction(QStringLiteral("Item %1").arg(i));
    }
    QToolBar* tools = window.addToolBar(QStringLiteral("Tools"));
    for (int i = 0; i < 12; ++i)
        tools->addAction(window.style()->standardIcon(QStyle::StandardPixmap(QStyle::SP_DirOpenIcon + i % 8)),
                         QStringLiteral("Tool %1").arg(i));
    window.statusBar()->showMessage(QStringLiteral("Ready"));
    // The modules the program's window uses at start are loaded and touched, as it does.
    (void)QPrinterInfo::defaultPrinterName();
    (void)QUrl(QStringLiteral("https://example.invalid/")).host();
    window.resize(1000, 760);
    window.show();
    return QApplication::exec();
}
