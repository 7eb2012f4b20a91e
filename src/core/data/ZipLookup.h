#pragma once

#include "core/common/Error.h"
#include "core/common/MessageSink.h"

#include <QString>

namespace vz::data {

class Database;

/// Where a ZIP code lies. A code not on file has empty texts and zero coordinates; a coordinate
/// of exactly 0 means none is on file.
struct ZipLocation
{
    QString ZipCode;
    QString MajorCity;
    QString State;
    double Latitude = 0.0;
    double Longitude = 0.0;
};

/// An SQL text literal that the engine reads back as exactly the trimmed value, whatever it
/// holds: apostrophes doubled inside apostrophes (O'Neil -> 'O''Neil'). An empty or blank value
/// gives "' '".
QString SqlQuote(const QString& value);

/// The trimmed name as one identifier (quoteIdentifier: "[Household Income]", and a form that
/// carries a "]" inside the name too); empty for a blank name.
QString SqlBracket(const QString& name);

/// Whether ZipPro holds the code. Database errors (a missing connection included) show the
/// database error message (style 16) and answer false; this never fails otherwise.
bool ValidateZipCode(Database* db, const QString& zip, MessageSink& messages);

/// Fills location from ZipPro and answers whether the code is on file. ZipCode keeps zip as given;
/// a code not on file leaves empty texts and zero coordinates. A Null coordinate reads as 0 (no
/// coordinate on file); database errors and coordinates that are not numbers go to the caller.
Result<bool> GetZipLocation(Database& db, const QString& zip, ZipLocation& location);

/// The text the literal of SqlQuote(value) stands for: what a ZIP code is compared as.
QString quotedValue(const QString& value);

/// A coordinate field as GetZipLocation reads it: Null is 0 (none on file); a text that is no
/// number fails with 13 "Type mismatch".
Result<double> coordinateValue(const QVariant& value);

/// The database error message: customText when given, else the error with the procedure name
/// and, for numbers below 1, the corrupt-database advice naming the sink's support address.
/// Style as for a message box.
void ShowDbError(MessageSink& messages, int number, const QString& description, const QString& procedureName,
                 const QString& customText, int style);

/// Text of ShowDbError's message; the corrupt-database advice names supportAddress.
QString dbErrorText(int number, const QString& description, const QString& procedureName,
                    const QString& supportAddress = kSupportAddress);

/// "There is no information on file for this Zip Code."
void ShowNoInfoMessage(MessageSink& messages);

} // namespace vz::data
