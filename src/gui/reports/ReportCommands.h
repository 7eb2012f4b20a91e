#pragma once

#include <QVariantMap>

namespace vz::gui {

struct AppContext;

/// The shared command "GenerateReport": fills the template "template" for the ZIP code "zip"
/// and shows the report in a new report browser.
void generateReportCommand(AppContext& context, const QVariantMap& args);

} // namespace vz::gui
