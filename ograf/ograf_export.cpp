// ograf_export.cpp — writes a title's OGraf graphic folder: manifest, modules, data, pictures,
// fonts and README.
#include "ograf_export.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <system_error>
#include <unordered_set>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "embedded_files.h"
#include "file_write.h"
#include "utf.h"
#include "whole_file.h"
#include "font_list.h"
#include "ograf_internal.h"
#include "safe_file_name.h"

namespace fs = std::filesystem;

namespace ograf {

namespace {

std::string system_text(int err) { return std::error_code(err, std::generic_category()).message(); }

constexpr const char* kMainModule = "graphic.mjs";
constexpr const char* kDataModule = "title.mjs";

ExportResult cannot_write(const fs::path& p, const std::string& reason) {
    return {TC_ERROR_IO, "cannot write '" + p.string() + "': " + reason};
}

ExportResult cannot_read(const std::string& p, int err) {
    return {TC_ERROR_IO, "cannot read '" + p + "': " + system_text(err)};
}

// The files of one export. Each is written beside its place as "<file>.part" (by the one writer
// that replaces a planted link instead of writing through it) and all are moved into place only
// once every one is written, so a failure (a full disk) leaves neither half a graphic nor a
// broken earlier one: what this export made (its ".part" files and the folders it created) is
// removed and nothing else.
class Staging {
public:
    Staging() = default;
    Staging(const Staging&) = delete;
    Staging& operator=(const Staging&) = delete;
    ~Staging() { discard(); }

    // Makes the folder p, and the folders missing on the way to it, unless it exists. The
    // chosen folder may be reached through a link (the user named it); the folders made inside
    // it must be real folders, or the files meant for them would land wherever a link points.
    ExportResult folder(const fs::path& p, bool inside) {
        std::error_code ec;
        if (inside && fs::is_symlink(fs::symlink_status(p, ec)))
            return cannot_write(p, "a symbolic link stands in the folder's place");
        std::vector<fs::path> missing;
        for (fs::path q = p; !q.empty() && !fs::exists(fs::symlink_status(q, ec));
             q = q.parent_path()) {
            missing.push_back(q);
            if (q == q.parent_path()) break;
        }
        for (auto it = missing.rbegin(); it != missing.rend() && !ec; ++it)
            if (fs::create_directory(*it, ec)) made_.push_back(*it);
        if (ec || !fs::is_directory(p)) return cannot_write(p, ec ? ec.message() : "not a folder");
        return {};
    }

    // Where the file meant for target is written until commit.
    fs::path file(const fs::path& target) {
        targets_.push_back(target);
        return part(target);
    }

    // Moves every written file into place.
    ExportResult commit() {
        for (; moved_ < targets_.size(); ++moved_)
            if (::rename(part(targets_[moved_]).c_str(), targets_[moved_].c_str()) != 0)
                return cannot_write(targets_[moved_], system_text(errno));
        made_.clear(); // the folders now hold the graphic
        return {};
    }

    void discard() {
        for (size_t i = moved_; i < targets_.size(); ++i) ::unlink(part(targets_[i]).c_str());
        targets_.clear();
        moved_ = 0;
        // Newest first: a folder made inside another one goes before it. A folder that now holds
        // anything else stays.
        for (auto it = made_.rbegin(); it != made_.rend(); ++it) ::rmdir(it->c_str());
        made_.clear();
    }

private:
    static fs::path part(const fs::path& target) { return fs::path(target.string() + ".part"); }

    std::vector<fs::path> targets_;
    size_t moved_ = 0;
    std::vector<fs::path> made_;
};

ExportResult write_file(Staging& staging, const fs::path& p, const void* data, size_t size) {
    const int err = hv::write_file_replacing(staging.file(p).string(), data, size, false);
    return err == 0 ? ExportResult() : cannot_write(p, system_text(err));
}

ExportResult write_text(Staging& staging, const fs::path& p, const std::string& text) {
    return write_file(staging, p, text.data(), text.size());
}

// Copies a font file a piece at a time (a font may be tens of megabytes).
ExportResult copy_file(Staging& staging, const std::string& from, const fs::path& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return cannot_read(from, errno);
    hv::ReplacingFile out;
    int err = out.open(staging.file(to).string());
    int read_err = 0;
    std::vector<char> buffer(1 << 16);
    while (err == 0) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            read_err = n < 0 ? errno : 0;
            break;
        }
        err = out.write(buffer.data(), size_t(n));
    }
    ::close(in);
    if (read_err != 0) return cannot_read(from, read_err);
    if (err == 0) err = out.commit();
    return err == 0 ? ExportResult() : cannot_write(to, system_text(err));
}

// What one export gathers before it writes: the fonts and pictures the layers use. The layers
// themselves are read again one at a time as they are written (a title may claim millions).
struct Gathered {
    std::vector<FontData> fonts;
    std::vector<std::string> font_sources;    // where each font was copied from
    std::vector<std::string> font_names;      // each font's full name, for the README
    std::map<std::string, int> font_index;    // source path -> index into fonts
    std::map<std::string, int> face_of_font;  // a layer's font name -> index into fonts
    std::map<uint32_t, std::string> pictures; // asset id -> file in the graphic
};

// The file a layer's font is drawn from, as the editor picks it: the installed font of that
// name when the rasteriser can load it, else the default face.
std::string font_source(const ExportOptions& o, const ObjectRecord& r) {
    if (o.fonts)
        if (const FontEntry* e = find_font(*o.fonts, r.font); e && font_file_loadable(e->path))
            return e->path;
    return o.default_font;
}

// The font's index in the graphic (copied once per file), or -1 when there is none.
int font_for(Gathered& g, const std::string& source) {
    if (source.empty()) return -1;
    if (auto it = g.font_index.find(source); it != g.font_index.end()) return it->second;
    const auto metrics = read_font_metrics(source);
    int index = -1;
    if (metrics) {
        index = static_cast<int>(g.fonts.size());
        const std::string name =
                std::to_string(index) + "-" + safe_file_name(fs::path(source).filename().string());
        g.fonts.push_back(FontData{"fonts/" + name, metrics->units_per_em, metrics->ascent,
                                   metrics->descent});
        g.font_sources.push_back(source);
        const auto names = read_font_names(source);
        g.font_names.push_back(names ? names->display_name : fs::path(source).filename().string());
    }
    g.font_index[source] = index;
    return index;
}

std::string picture_for(const TitleDocument* doc, Gathered& g, uint32_t asset) {
    if (auto it = g.pictures.find(asset); it != g.pictures.end()) return it->second;
    AssetInfo info{};
    std::string file;
    if (asset != 0 && tc_asset_info(doc, static_cast<int32_t>(asset), &info) == 0 &&
        tc_asset_pixels(doc, static_cast<int32_t>(asset)))
        file = "pictures/" + std::to_string(asset) + "-" + safe_file_name(info.name) + ".png";
    g.pictures[asset] = file;
    return file;
}

// Layers drawn with text: text layers and any kind out of range (drawn as text).
bool has_text(const ObjectRecord& r) {
    return r.kind != TC_KIND_IMAGE && r.kind != TC_KIND_RECT && r.kind != TC_KIND_ELLIPSE;
}

void gather(const TitleDocument* doc, const TitleInfo& info, const ExportOptions& o, Gathered& g) {
    auto r = std::make_unique<ObjectRecord>();
    for (uint32_t i = 0; i < info.objectCount; ++i) {
        if (tc_get_object(doc, static_cast<int32_t>(i), r.get()) != 0) continue;
        if (r->kind == TC_KIND_IMAGE)
            picture_for(doc, g, r->asset);
        else if (has_text(*r) && !g.face_of_font.count(r->font))
            g.face_of_font[r->font] = font_for(g, font_source(o, *r));
    }
}

// A file written a piece at a time, into its staged place.
class StreamedFile {
public:
    StreamedFile(Staging& staging, const fs::path& target) : target_(target) {
        error_ = file_.open(staging.file(target).string());
    }
    void put(const std::string& text) {
        if (error_ == 0) error_ = file_.write(text.data(), text.size());
    }
    ExportResult finish() {
        if (error_ == 0) error_ = file_.commit();
        return error_ == 0 ? ExportResult() : cannot_write(target_, system_text(error_));
    }

private:
    hv::ReplacingFile file_;
    fs::path target_;
    int error_ = 0;
};

std::string dump(const Json& j, int indent = -1) {
    return j.dump(indent, ' ', false, Json::error_handler_t::replace);
}

// The text of the object j without its closing "}" (and the line break before it), so that more
// members can follow.
std::string open_object(const Json& j, int indent) {
    std::string text = dump(j, indent);
    text.pop_back();
    text.erase(text.find_last_not_of(" \n") + 1);
    return text;
}

// The data module and the manifest, written one layer at a time: the exporter holds one layer
// and the keys of the fields, never the whole title.
class LayerWriter {
public:
    LayerWriter(Staging& staging, const fs::path& dir, const std::string& manifest)
            : data_(staging, dir / kDataModule), manifest_(staging, dir / manifest) {}

    void begin(const Json& data_head, const Json& manifest_head) {
        data_.put("// The title's data for graphic.mjs, written by Halvorn Title Designer.\n"
                  "export default " +
                  open_object(data_head, -1) + ",\"layers\":[");
        manifest_.put(open_object(manifest_head, 2) +
                      ",\n  \"schema\": {\n    \"type\": \"object\",\n    \"properties\": {");
    }

    // One layer into the data; a text layer whose key is new becomes a field of the manifest
    // (the bottom layer of a key names the field and gives its default).
    void layer(const LayerData& l) {
        data_.put((layers_++ ? "," : "") + dump(layer_data(l)));
        if (l.record.kind != TC_KIND_TEXT) return;
        const std::string key = field_key(l.record.name);
        if (!keys_.insert(key).second) return;
        std::string property = dump(field_property(l.record.name, l.text), 2);
        for (size_t at = 0; (at = property.find('\n', at)) != std::string::npos; at += 7)
            property.replace(at, 1, "\n      ");
        manifest_.put((keys_.size() > 1 ? ",\n      " : "\n      ") + dump(Json(key)) + ": " +
                      property);
    }

    ExportResult finish() {
        data_.put("]};\n");
        manifest_.put(keys_.empty() ? "}\n  }\n}\n" : "\n    }\n  }\n}\n");
        ExportResult error = data_.finish();
        ExportResult manifest_error = manifest_.finish();
        return error.ok() ? manifest_error : error;
    }

private:
    StreamedFile data_, manifest_;
    size_t layers_ = 0;
    std::unordered_set<std::string> keys_;
};

ExportResult write_layers(const TitleDocument* doc, const TitleInfo& info, const Gathered& g,
                          LayerWriter& out) {
    auto l = std::make_unique<LayerData>();
    for (uint32_t i = 0; i < info.objectCount; ++i) {
        if (tc_get_object(doc, static_cast<int32_t>(i), &l->record) != 0) continue;
        l->text.clear();
        l->picture.clear();
        l->face = -1;
        if (l->record.kind == TC_KIND_IMAGE) {
            const auto it = g.pictures.find(l->record.asset);
            if (it != g.pictures.end()) l->picture = it->second;
        } else if (has_text(l->record)) {
            l->text = object_whole_text(doc, static_cast<int32_t>(i));
            const auto it = g.face_of_font.find(l->record.font);
            if (it != g.face_of_font.end()) l->face = it->second;
        }
        out.layer(*l);
    }
    return out.finish();
}

ExportResult write_pictures(const TitleDocument* doc, Staging& staging, const fs::path& dir,
                            const Gathered& g) {
    for (const auto& [asset, file] : g.pictures) {
        if (file.empty()) continue;
        AssetInfo info{};
        // Cannot fail: picture_for named a file only for an asset it found.
        tc_asset_info(doc, static_cast<int32_t>(asset), &info);
        const fs::path p = staging.file(dir / file);
        if (tc_write_png(p.string().c_str(), static_cast<int32_t>(info.width),
                         static_cast<int32_t>(info.height),
                         tc_asset_pixels(doc, static_cast<int32_t>(asset))) != 0) {
            // The core names the staged file; the user knows the picture's own name.
            const std::string error = tc_last_error();
            const size_t reason = error.find("': ");
            if (reason == std::string::npos) return {tc_last_error_code(), error};
            return {tc_last_error_code(), cannot_write(dir / file, error.substr(reason + 3)).text};
        }
    }
    return {};
}

ExportResult copy_fonts(Staging& staging, const fs::path& dir, const Gathered& g) {
    for (size_t i = 0; i < g.fonts.size(); ++i) {
        ExportResult error = copy_file(staging, g.font_sources[i], dir / g.fonts[i].file);
        if (!error.ok()) return error;
    }
    return {};
}

std::string readme(const TitleInfo& info, const std::string& manifest, const Gathered& g) {
    std::string t =
            "\"" + std::string(info.name) +
            "\", a title from Halvorn Title Designer, as an EBU OGraf graphic (OGraf v1).\n\n";
    t += manifest +
         "   the manifest: load the graphic from it. Each live field (text layer) is a\n";
    t += std::string(manifest.size(), ' ') + "   string property named by its field key.\n";
    t += "graphic.mjs   the graphic, a custom element (the module's default export); it imports\n";
    t += "              evaluate.mjs (animation), text.mjs (text layout), draw.mjs (drawing)\n";
    t += "              and constants.mjs (the title core's enumerations and limits).\n";
    t += "title.mjs     the title's data: layers, their look and animation, fonts and pictures.\n";
    if (!g.pictures.empty()) t += "pictures/     the pictures of the picture layers, as PNG.\n";
    if (!g.fonts.empty()) {
        t += "fonts/        the font files of the text layers, copied from the exporting machine:\n";
        for (size_t i = 0; i < g.fonts.size(); ++i)
            t += "                " + g.fonts[i].file + "   " + g.font_names[i] + "\n";
        t += "              Check that their licences allow you to pass them on with the graphic.\n";
    }
    t += "\nThe graphic plays one step: playAction plays the In animation and holds the title,\n"
         "stopAction plays the Out. updateAction changes field texts, which re-fit at once. Out of\n"
         "real time, setActionsSchedule and goToTime render any frame. Field data names a field\n"
         "by its key or by its layer's name; keys starting with v_ are vendor data and left\n"
         "alone, and keys that name no field are ignored and listed in the reply. Data that is\n"
         "not an object of strings or a text longer than " +
         std::to_string(TC_MAX_FIELD_LENGTH) +
         " characters is refused with a 4xx\n"
         "status and changes nothing. A font that cannot be loaded is named in load's reply and\n"
         "its text drawn with the browser's sans-serif. Serve the folder over HTTP: browsers\n"
         "load modules and fonts from http(s) only.\n";
    return t;
}

// The manifest's mark of the title an export came from: a digest of the title file's full path,
// which tells two titles apart without naming a path of this machine. "" for a title never saved.
constexpr const char* kSourceKey = "v_halvornSource";

std::string source_mark(const std::string& source) {
    if (source.empty()) return {};
    std::error_code ec;
    fs::path full = fs::weakly_canonical(fs::absolute(source, ec), ec);
    if (ec) full = source;
    uint64_t h = 14695981039346656037ull; // FNV-1a
    for (unsigned char c : full.string()) h = (h ^ c) * 1099511628211ull;
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

void report(const ExportOptions& o, float fraction, const std::string& step) {
    if (o.progress) o.progress(fraction, step);
}

} // namespace

std::string manifest_file_name(std::string_view title_name) {
    return safe_file_name(title_name.empty() ? std::string_view("Untitled") : title_name) +
           ".ograf.json";
}

std::string graphic_folder(const std::string& out_dir, std::string_view title_name) {
    fs::path dir(out_dir);
    if (!dir.has_filename() && dir.has_relative_path()) dir = dir.parent_path(); // "out/"
    return (dir / safe_file_name(title_name.empty() ? std::string_view("Untitled") : title_name))
            .string();
}

bool holds_other_title(const TitleDocument* doc, const std::string& out_dir,
                       const ExportOptions& options) {
    TitleInfo info{};
    if (!doc || tc_title_info(doc, &info) != 0) return false;
    const fs::path manifest =
            fs::path(graphic_folder(out_dir, info.name)) / manifest_file_name(info.name);
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(manifest, ec))) return false;
    std::vector<uint8_t> bytes;
    hv::FileReadError error;
    if (!hv::read_whole_file(manifest.string(), 64u << 20, bytes, error)) return true;
    const Json m = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
    const std::string mark = source_mark(options.source);
    return mark.empty() || !m.is_object() || !m.contains(kSourceKey) || m[kSourceKey] != mark;
}

std::string other_title_error(const std::string& folder) {
    return "'" + folder + "' holds the OGraf graphic of another title";
}

namespace {

ExportResult export_into(const TitleDocument* doc, const TitleInfo& info,
                         const std::string& out_dir, const ExportOptions& options) {
    const fs::path dir = graphic_folder(out_dir, info.name);
    if (!options.replace_other && holds_other_title(doc, out_dir, options))
        return {TC_ERROR_INVALID_ARGUMENT, other_title_error(dir.string()), true};
    report(options, 0.0f, "Reading the title");
    Gathered g;
    gather(doc, info, options, g);
    Staging staging;
    // The chosen folder may be made; the graphic's own folder inside it must be a real one.
    ExportResult error =
            dir.has_parent_path() ? staging.folder(dir.parent_path(), false) : ExportResult();
    if (error.ok()) error = staging.folder(dir, true);
    if (error.ok() && !g.pictures.empty()) error = staging.folder(dir / "pictures", true);
    if (error.ok() && !g.fonts.empty()) error = staging.folder(dir / "fonts", true);
    if (!error.ok()) return error;

    report(options, 0.1f, "Writing pictures");
    if (!(error = write_pictures(doc, staging, dir, g)).ok()) return error;
    report(options, 0.5f, "Copying fonts");
    if (!(error = copy_fonts(staging, dir, g)).ok()) return error;

    report(options, 0.8f, "Writing the graphic");
    const std::string manifest = manifest_file_name(info.name);
    Json m = make_manifest(info, kMainModule);
    if (const std::string mark = source_mark(options.source); !mark.empty()) m[kSourceKey] = mark;
    LayerWriter layers(staging, dir, manifest);
    layers.begin(make_title_data(info, tc_animation_length(doc, 0), tc_animation_length(doc, 1),
                                 g.fonts),
                 m);
    if (!(error = write_layers(doc, info, g, layers)).ok()) return error;
    for (size_t i = 0; i < kEmbeddedFileCount; ++i)
        if (!(error = write_file(staging, dir / kEmbeddedFiles[i].name, kEmbeddedFiles[i].data,
                                 kEmbeddedFiles[i].size))
                     .ok())
            return error;

    if (!(error = write_text(staging, dir / "README.txt", readme(info, manifest, g))).ok())
        return error;
    if (!(error = staging.commit()).ok()) return error;
    report(options, 1.0f, "Done");
    return {};
}

} // namespace

ExportResult export_title(const TitleDocument* doc, const std::string& out_dir,
                          const ExportOptions& options) {
    TitleInfo info{};
    if (!doc || tc_title_info(doc, &info) != 0)
        return {TC_ERROR_INVALID_ARGUMENT, "no title to export"};
    try {
        return export_into(doc, info, out_dir, options);
    } catch (const std::bad_alloc&) {
        // What the export wrote is gone with its Staging.
        return {TC_ERROR_OUT_OF_MEMORY, "not enough memory while exporting the OGraf graphic"};
    }
}

} // namespace ograf
