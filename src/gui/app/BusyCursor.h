#pragma once

#include <QApplication>
#include <QCursor>

namespace vz::gui {

/// Hourglass pointer for the life of the guard; every exit path restores the pointer.
class BusyCursor
{
public:
    BusyCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

} // namespace vz::gui
