#pragma once

#include "core/common/MessageSink.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

/// The whole contents of a file; empty when it cannot be read.
inline QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

/// A message sink that keeps the text of every message shown and answers OK.
class RecordingSink : public vz::MessageSink
{
public:
    int messageBox(const QString& text, const QString&, int) override
    {
        shown.append(text);
        return vz::msganswer::Ok;
    }
    QStringList shown;
};
