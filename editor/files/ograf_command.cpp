/*
 * Runs the OGraf export for the open title and reports the outcome on the status line and in the
 * error dialog. A call without replace first checks the folder and, if another title's graphic is
 * there, sets the dialog request fields instead of writing; the dialog's Replace then calls again
 * with replace set.
 */
#include "files/ograf_command.h"

#include "files/file_commands.h"
#include "ograf_export.h"
#include "state/editor_state.h"

bool export_ograf_folder(EditorState& s, const std::string& folder, bool replace) {
    if (!s.document) return false;
    ograf::ExportOptions options;
    options.fonts = &s.fonts;
    options.default_font = s.fonts.default_path;
    options.source = s.path;
    options.replace_other = replace;
    // The dialog reads the folder back from replace_export_folder, so it has to be stored here
    // together with the request flag.
    if (!replace && ograf::holds_other_title(s.document, folder, options)) {
        s.dialogs.replace_export = true;
        s.dialogs.replace_export_folder = folder;
        return false;
    }
    // No progress is shown: a title of hundreds of layers exports in a few tens of milliseconds.
    const ograf::ExportResult result = ograf::export_title(s.document, folder, options);
    // On failure the exporter's text becomes the details of the error dialog.
    if (!result.ok()) {
        set_status(s, "Could not export the OGraf graphic", true);
        show_error(s, "Could not export the OGraf graphic", result.text);
        return false;
    }
    TitleInfo info{};
    tc_title_info(s.document, &info); // cannot fail: the document is not null
    const std::string graphic = ograf::graphic_folder(folder, info.name);
    set_status(s,
               "Exported OGraf graphic " + file_name_of(graphic) + "/" +
                       ograf::manifest_file_name(info.name),
               false);
    return true;
}
