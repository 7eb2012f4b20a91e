#pragma once

#include <QDialog>

class QCheckBox;
class QPlainTextEdit;

namespace vz::gui {

struct AppContext;

/// Tells at start which optional components are not installed; can switch itself off.
class frmStartMessage : public QDialog
{
    Q_OBJECT
public:
    explicit frmStartMessage(AppContext& context, QWidget* parent = nullptr);
    ~frmStartMessage() override;

    QString text() const;

protected:
    void done(int result) override;

private:
    AppContext& m_ctx;
    void okClicked();

    QPlainTextEdit* m_text = nullptr;
    QCheckBox* m_check = nullptr;
};

} // namespace vz::gui
