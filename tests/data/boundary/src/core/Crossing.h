// Fixture for the core boundary check: five of these includes cross it.
#pragma once

#include "../gui/Window.h"
#include "core/common/Error.h"
#include "gui/Window.h"

#include <QAction>
#include <QPasswordDigestor>
#include <QString>
#include <QWebEngineView>
#include <QWidget>
#include <QtPrintSupport/QPrinter>
