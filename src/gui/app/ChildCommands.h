#pragma once

#include <QString>

namespace vz::gui {

/// Document commands the main window sends to its active child by name. Every operation is
/// optional: the defaults answer false, meaning "not offered", and the main window then does
/// nothing. A child offers an operation by overriding it and answering true.
class ChildCommands
{
public:
    virtual ~ChildCommands() = default;

    virtual bool fCut() { return false; }
    virtual bool fCopy() { return false; }
    virtual bool fPaste() { return false; }
    virtual bool fPrint() { return false; }
    virtual bool fPrintPreview() { return false; }
    /// File-dialog filter for saving; "*" saves without asking for a name; empty uses the
    /// general filter. nullopt-like: answers false when not offered.
    virtual bool fGetFilter(QString& filter)
    {
        (void)filter;
        return false;
    }
    virtual bool fSave(const QString& fileName)
    {
        (void)fileName;
        return false;
    }
    virtual bool fSortAsc() { return false; }
    virtual bool fSortDesc() { return false; }
    virtual bool fSetupComplete() { return false; }
    virtual bool Zoom(double& miles)
    {
        (void)miles;
        return false;
    }
    virtual bool LoadPic(QString& path)
    {
        (void)path;
        return false;
    }
};

/// The edit commands most children offer: copy puts the focused control's whole text on the
/// clipboard, cut is the same copy (nothing is removed), paste replaces the focused box's text.
class EditCommands : public ChildCommands
{
public:
    bool fCut() override;
    bool fCopy() override;
    bool fPaste() override;
};

} // namespace vz::gui
