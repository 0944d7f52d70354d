// A presentation for the files of a message that came without one, in the editor's own form.
#include "common/codepage/html_text.h"
#include "common/message/document.h"
#include "common/message/import/message_import.h"
#include "common/message/import/smil_references.h"
#include "common/message/message.h"

#include <algorithm>

namespace mms {

namespace {

// One frame in the making. Media are held as indices into the source's entries, -1 for an empty
// slot, so they stay valid only against that same entry list.
struct MadeFrame {
    int visual = -1;  // the picture or video
    bool video = false;
    std::vector<int> texts;
    int audio = -1;
    // The longest clip among the frame's video and audio, in milliseconds; -1 while no length is
    // known.
    qint64 clipMs = -1;
};

// `top` and `height` are percentages of the screen height. Text regions pass no `fit`, and the
// attribute is then left out.
void AddRegion(pugi::xml_node layout, const QString& id, int top, int height, const char* fit = nullptr) {
    pugi::xml_node r = layout.append_child("region");
    r.append_attribute("id") = id.toUtf8().constData();
    r.append_attribute("left") = "0%";
    r.append_attribute("top") = (QByteArray::number(top) + '%').constData();
    r.append_attribute("width") = "100%";
    r.append_attribute("height") = (QByteArray::number(height) + '%').constData();
    if (fit) r.append_attribute("fit") = fit;
}

// An empty `region` writes no attribute: sound has no place on the screen.
void AddItem(pugi::xml_node par, const char* element, const QString& src, const QString& region) {
    pugi::xml_node item = par.append_child(element);
    item.append_attribute("src") = src.toUtf8().constData();
    if (!region.isEmpty()) item.append_attribute("region") = region.toUtf8().constData();
}

// pugixml may hand over the document in several pieces, so each call appends.
struct StringWriter : pugi::xml_writer {
    QByteArray out;
    void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), qsizetype(size)); }
};

// An HTML text beside a plain one of its name ("part2.txt", "part2.html" or "part2.big5.html"):
// the two forms of one text, as a multipart/alternative sends it; the plain one is shown.
bool IsHtmlAlternative(const std::vector<Entry>& entries, int index) {
    const QString& name = entries[std::size_t(index)].name;
    if (!codepage::isHtmlName(name)) return false;
    const QString plain = codepage::htmlStem(name) + QStringLiteral(".txt");
    // Shadowed entries do not count as the plain form: the frame loop skips them, and the text
    // would then be shown in neither form.
    return std::any_of(entries.begin(), entries.end(), [&](const Entry& e) {
        return !e.shadowed && e.name.compare(plain, Qt::CaseInsensitive) == 0;
    });
}

}  // namespace

// Works in two passes: the entries are dealt into frames in their order, then each frame is
// written as a par with its regions. Picture, text, audio, picture gives two frames, the first
// holding three files.
QByteArray MakePresentation(const MessageSource& source) {
    std::vector<MadeFrame> frames;
    // The reference lasts until the next frame is added, as the vector may move its elements.
    const auto current = [&frames](bool startNew) -> MadeFrame& {
        if (frames.empty() || startNew) frames.emplace_back();
        return frames.back();
    };
    const std::vector<Entry>& entries = source.entries();
    for (int i = 0; i < int(entries.size()); ++i) {
        const Entry& e = entries[std::size_t(i)];
        if (e.shadowed) continue;
        const auto read = [&](qint64 offset, qint64 length) { return source.read(i, offset, length); };
        const MediaInfo media = SniffFile(read, e.name, false);
        // Called for video and audio alone, since measuring a clip reads its contents.
        const auto clip = [&] { return ClipLength(media.type, e.size, read); };
        switch (KindOf(media.type)) {
            case MediaKind::Picture:
            case MediaKind::Video: {
                // A frame shows one picture or video; a second one opens the next frame.
                MadeFrame& f = current(!frames.empty() && frames.back().visual >= 0);
                f.visual = i;
                f.video = KindOf(media.type) == MediaKind::Video;
                // An unknown length is -1 and leaves a length already found as it is.
                if (f.video) f.clipMs = std::max(f.clipMs, clip());
                break;
            }
            case MediaKind::Text:
                if (IsHtmlAlternative(entries, i)) break;
                // Two texts fill a frame; a third starts another.
                current(!frames.empty() && frames.back().texts.size() >= 2).texts.push_back(i);
                break;
            case MediaKind::Audio: {
                MadeFrame& f = current(!frames.empty() && frames.back().audio >= 0);
                f.audio = i;
                f.clipMs = std::max(f.clipMs, clip());
                break;
            }
            default:
                break;  // the document itself, or a file no frame can show
        }
    }

    pugi::xml_document doc;
    pugi::xml_node smil = doc.append_child("smil");
    pugi::xml_node layout = smil.append_child("head").append_child("layout");
    pugi::xml_node root = layout.append_child("root-layout");
    root.append_attribute("width") = kReferenceWidth;
    root.append_attribute("height") = kReferenceHeight;
    pugi::xml_node body = smil.append_child("body");
    int number = 0;
    for (const MadeFrame& f : frames) {
        const QString id = QStringLiteral("id%1").arg(++number);
        pugi::xml_node par = body.append_child("par");
        // Whole seconds, as the editor keeps them; a clip plays to its end.
        const qint64 seconds = f.clipMs > 0 ? (f.clipMs + 999) / 1000 : kDefaultFrameMs / 1000;
        // Rounded up: a clip of 3200 ms gives (3200 + 999) / 1000 = 4, written "4s".
        par.append_attribute("dur") = (QByteArray::number(seconds) + 's').constData();
        const int textTop = f.visual >= 0 ? 50 : 0;
        if (f.visual >= 0) {
            const QString region = id + (f.video ? QStringLiteral("_video") : QStringLiteral("_img1"));
            AddRegion(layout, region, 0, f.texts.empty() ? 100 : 50, "meet");
            AddItem(par, f.video ? "video" : "img", entries[std::size_t(f.visual)].name, region);
        }
        // A picture with two texts gives (100 - 50) / 2 = 25, so the texts stand at 50% and 75%.
        // The lower bound of 1 avoids dividing by zero in a frame without text.
        const int share = (100 - textTop) / std::max<int>(1, int(f.texts.size()));
        for (std::size_t t = 0; t < f.texts.size(); ++t) {
            const QString region =
                id + (f.texts.size() == 1 ? QStringLiteral("_text") : QStringLiteral("_text%1").arg(t + 1));
            AddRegion(layout, region, textTop + int(t) * share, share);
            AddItem(par, "text", entries[std::size_t(f.texts[t])].name, region);
        }
        if (f.audio >= 0) AddItem(par, "audio", entries[std::size_t(f.audio)].name, {});
    }
    StringWriter writer;
    // No declaration here: RewriteReferences puts one in when the text needs it.
    doc.save(writer, "  ", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
    return writer.out;
}

// Returns true only when a document was added; a failed import, or one that has its SMIL, is left
// untouched.
bool AddMadePresentation(message_import::ImportedMessage& imported, const QString& path) {
    if (!imported || imported.hasSmil) return false;
    // The source is built before the document joins the files, so the frames are made from the
    // message's own parts. The resolver below answers with an empty name for every src, which
    // leaves the references as written.
    const QByteArray made = MakePresentation(MessageSource::received(path, imported));
    // Names beyond ASCII: the document says it is UTF-8, so no reader takes it for code page 936;
    // the subject is kept as its title.
    const std::optional<QByteArray> declared = message_import::RewriteReferences(
        QString::fromUtf8(made), made, [](const QString&) { return QString(); }, imported.subject);
    // Parts other than the document never end in ".smil": the name is free.
    imported.files.insert(imported.files.begin(), {QStringLiteral("smil.smil"), declared.value_or(made)});
    // Makes a second call return early instead of adding another document.
    imported.hasSmil = true;
    return true;
}

}  // namespace mms
