#pragma once

#include <QVariantMap>

namespace vz::gui {

struct AppContext;

/// Imports the Census Bureau's ZCTA boundaries into the geography database's ShapeQry: asks for
/// the shapefile or its .zip, confirms the replacement, runs the import as a job behind a progress
/// dialog whose Cancel (or Esc) stops it with the old boundaries kept, and reports the count or
/// the reason it failed. Returns once the import has ended.
void importZctaCommand(AppContext& context, const QVariantMap& args);

} // namespace vz::gui
