#pragma once

#include <QString>

#include <functional>

class QObject;
class QWidget;

/// Runs act on the modal window named name as soon as it is up. Start-up and commands run
/// events before their dialogs show, so a single-shot timer would fire too early.
void whenModal(QObject* context, const QString& name, std::function<void(QWidget*)> act);

/// Starts the real program on the default data with message boxes recorded; the start-up
/// warning (the default data asks for it) is answered with its check box cleared.
bool startOnDefaultData();
