/*
 * Checks a message against the MMS content classes and turns the result into a report, an exit
 * status and text. Checker starts from the findings made while reading, walks the items shown in
 * the frames, then the package's entries, and last looks for the first class that fits. The order
 * matters: the item walk collects the used entries and counts the media errors that the
 * classification depends on. CheckBudget adds its finding to a finished report, so it has to run
 * before exitStatus or FormatReport if they are to reflect it. The remaining functions work out
 * and parse byte sizes.
 */
#include "common/message/check.h"

#include "common/codepage/codepage.h"
#include "common/codepage/escaped_text.h"
#include "common/message/document.h"
#include "common/message/texts.h"
#include "common/package/package_format.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>

namespace mms {

namespace {

// Rounds down, which loses nothing for the class limits it is used on: they are whole multiples of
// 1024.
QString kilobytes(qint64 bytes) { return Texts::tr("%1 KB").arg(bytes / 1024); }

QString sizeText(QSize s) { return QStringLiteral("%1x%2").arg(s.width()).arg(s.height()); }

// The switch has no default, so a compiler that warns about unhandled values points here when a
// kind is added. Audio leaves the switch for the return below it.
MediaKind expectedKind(ItemKind kind) {
    switch (kind) {
        case ItemKind::Text:
            return MediaKind::Text;
        case ItemKind::Picture:
            return MediaKind::Picture;
        case ItemKind::Video:
            return MediaKind::Video;
        case ItemKind::Audio:
            break;
    }
    return MediaKind::Audio;
}

// `suffix` must be in lower case and without its dot. The type's own extension matches first, then
// the aliases. 3GP and MP4 each accept the other's extension, so a .mp4 file holding 3GPP content
// raises no warning.
bool sameType(const QString& suffix, MediaType type) {
    if (suffix == Extension(type).mid(1)) return true;
    static const struct {
        const char* suffix;
        MediaType type;
    } aliases[] = {{"jpeg", MediaType::Jpeg},      {"jpe", MediaType::Jpeg},    {"midi", MediaType::Midi},
                   {"mp4", MediaType::ThreeGpp},   {"3gp", MediaType::Mp4},     {"3g2", MediaType::ThreeGpp},
                   {"m4a", MediaType::Mp4},        {"wbm", MediaType::Wbmp},    {"qt", MediaType::QuickTime},
                   {"rmvb", MediaType::RealMedia}, {"asf", MediaType::Asf},     {"mpeg", MediaType::MpegPs},
                   {"vob", MediaType::MpegPs},     {"m2ts", MediaType::MpegTs}, {"mts", MediaType::MpegTs}};
    for (const auto& a : aliases)
        if (suffix == QLatin1String(a.suffix) && type == a.type) return true;
    return false;
}

// A track's sample type as people name its codec.
QString codecName(const QByteArray& type) {
    // The names are marked here for translation and translated on use, so the table can be built
    // once whatever the language. A type that is not listed has a null value and is shown in
    // quotes as it stands.
    static const QHash<QByteArray, const char*> names = {
        {"s263", QT_TRANSLATE_NOOP("Texts", "H.263 video")},
        {"mp4v", QT_TRANSLATE_NOOP("Texts", "MPEG-4 Part 2 video")},
        {"avc1", QT_TRANSLATE_NOOP("Texts", "H.264 video")},
        {"avc3", QT_TRANSLATE_NOOP("Texts", "H.264 video")},
        {"hvc1", QT_TRANSLATE_NOOP("Texts", "H.265 video")},
        {"hev1", QT_TRANSLATE_NOOP("Texts", "H.265 video")},
        {"mp4a", QT_TRANSLATE_NOOP("Texts", "AAC or MP3 sound")},
        {"samr", QT_TRANSLATE_NOOP("Texts", "AMR-NB sound")},
        {"sawb", QT_TRANSLATE_NOOP("Texts", "AMR-WB sound")}};
    const char* name = names.value(type);
    return name ? Texts::tr(name) : QStringLiteral("\"%1\" data").arg(QString::fromLatin1(type));
}

// Serves for a single run: the counters are not reset, and run() moves the report out. It keeps
// references, so the message and the source must outlive it.
class Checker {
public:
    Checker(const Message& m, const MessageSource& s, qint64 packageBytes)
        : m_(m), s_(s), packageBytes_(packageBytes) {}

    // The findings from reading come first, then items, entries and class, which is also the order
    // they are printed in.
    CheckReport run() {
        report_.findings = m_.findings;
        checkItems();
        if (m_.textStyled)
            add(Severity::Note, -1, Texts::tr("message"),
                Texts::tr("text fonts and colours are kept in the package and shown by the viewer but are "
                          "not part of standard MMS: a message exported for a phone loses them"));
        checkEntries();
        classify();
        // The report is a member, so it is moved explicitly; without that the return would copy
        // it.
        return std::move(report_);
    }

private:
    // `frame` is the index of the frame concerned, or -1 when the finding belongs to the message
    // or an entry as a whole.
    void add(Severity severity, int frame, const QString& where, const QString& text) {
        report_.findings.push_back({severity, where, text, frame});
    }

    void checkItems() {
        for (int f = 0; f < m_.frames.size(); ++f)
            for (const Item& item : m_.frames[f].items) {
                if (item.entry < 0) continue;  // reported while reading
                // A set, so that a file shown in several frames counts once towards the size.
                used_.insert(item.entry);
                const auto where = [&] { return ItemLabel(f, item); };  // for a finding only
                const MediaType type = item.media.type;
                if (type == MediaType::Unknown) {
                    // Any media error makes classify() stop before it looks for a class. The
                    // `continue` spares the item the later checks, which mean nothing for content
                    // of no known type.
                    ++mediaErrors_;
                    add(Severity::Error, f, where(),
                        item.kind == ItemKind::Text ? Texts::tr("file is not plain text")
                                                    : Texts::tr("content is no picture, audio or video "
                                                                "format an MMS message can carry"));
                    continue;
                }
                if (KindOf(type) != expectedKind(item.kind)) {
                    ++mediaErrors_;
                    add(Severity::Error, f, where(),
                        Texts::tr("<%1> holds %2").arg(item.element, ContentType(type)));
                    continue;
                }
                if (type == MediaType::Mp3)
                    add(Severity::Warning, f, where(),
                        Texts::tr("MP3 audio is not among the OMA MMS core formats (AMR, MIDI); many phones "
                                  "play it"));
                if (KindOf(type) == MediaKind::Video && !IsMmsVideo(type))
                    add(Severity::Warning, f, where(),
                        Texts::tr("%1 is not among the MMS video formats (3GP, MP4): no MMS content class "
                                  "allows it, and few phones play it")
                            .arg(Describe(type)));
                // The index is valid because negative entries were skipped above. Lower case makes
                // ".JPG" match "jpg".
                const QString suffix =
                    QFileInfo(s_.entries()[std::size_t(item.entry)].name).suffix().toLower();
                // Text files may carry any extension, and a name without one has nothing to
                // contradict.
                if (KindOf(type) != MediaKind::Text && !suffix.isEmpty() && !sameType(suffix, type))
                    add(Severity::Warning, f, where(),
                        Texts::tr("named .%1 but holds %2").arg(suffix, ContentType(type)));
                // Not an error: the item stays in the classification, where its dimensions are
                // left out of the comparison.
                if (KindOf(type) == MediaKind::Picture && !item.media.picture.isValid())
                    add(Severity::Warning, f, where(), Texts::tr("the picture's size cannot be read"));
            }
    }

    // Goes through the package's entries rather than the frames, and so finds what no item refers
    // to. An entry gets at most one of the two last warnings, but may get the one about its name
    // as well.
    void checkEntries() {
        QSet<QString> seen;
        const std::vector<int> unused = UnusedEntries(m_, s_);
        const int document = DocumentEntry(s_.names());
        for (std::size_t i = 0; i < s_.entries().size(); ++i) {
            const Entry& e = s_.entries()[i];
            const auto where = [&] { return Texts::tr("entry %1").arg(e.name); };
            // Names are compared exactly, case included. The first entry of a name passes and each
            // later one is reported.
            if (seen.contains(e.name))
                add(Severity::Warning, -1, where(),
                    Texts::tr("the name appears more than once; the last one is used"));
            seen.insert(e.name);
            if (std::find(unused.cbegin(), unused.cend(), int(i)) != unused.cend()) {
                // The attachment is matched by name; when found, it supplies the frame and the
                // content type for the warning. Otherwise the finding has no frame and the type is
                // given as "file".
                const auto a = std::find_if(m_.attachments.cbegin(), m_.attachments.cend(),
                                            [&](const Attachment& a) { return a.name == e.name; });
                const bool known = a != m_.attachments.cend();
                add(Severity::Warning, known ? a->frame : -1, where(),
                    Texts::tr(
                        "not used by the document: kept with the message and sent as an attachment (%1)")
                        .arg(known ? a->contentType : Texts::tr("file")));
            } else if (int(i) != document && !e.shadowed &&
                       e.name.endsWith(QLatin1String(".smil"), Qt::CaseInsensitive)) {
                add(Severity::Warning, -1, where(),
                    Texts::tr("a second SMIL document: not shown, and not sent with the message"));
            }
        }
    }

    // Sets the report's size first, since whyNot compares it with the class limits, and then takes
    // the first class that raises no objection.
    void classify() {
        // A known package size is taken as it is. A negative one means that the size is added up
        // from the document, the used entries and the attachments: 2000, 30000 and 500 bytes give
        // 32500.
        if (packageBytes_ >= 0) {
            report_.size = packageBytes_;
        } else {
            if (m_.documentEntry >= 0) report_.size = s_.entries()[std::size_t(m_.documentEntry)].size;
            for (int i : used_) report_.size += s_.entries()[std::size_t(i)].size;
            // Attachments go with the message, and count as it is sent.
            for (const Attachment& a : m_.attachments) report_.size += a.size;
        }

        // A file that is no MMS format, or sits in the wrong element, has been reported; which class
        // the rest would fit says nothing useful.
        if (mediaErrors_ > 0) return;
        const auto& classes = ContentClasses();
        bool bySize = false;
        // The classes go from small to large, so the first match is the smallest that will do. An
        // 80 KB JPEG of 640x480 is refused by Text for its type and by Image Basic for its
        // dimensions; Image Rich takes it, so `fits` is 2 and two reasons are kept.
        for (std::size_t c = 0; c < classes.size(); ++c) {
            const QString why = whyNot(classes[c], bySize);
            if (why.isEmpty()) {
                report_.fits = int(c);
                return;
            }
            // The reasons are kept even when a later class fits, and show why the message is not
            // in a smaller one.
            report_.notFitting << QStringLiteral("%1: %2").arg(QLatin1String(classes[c].name), why);
        }
        // Too big for every class is refused by carriers; a format outside the classes (MP3, WAV)
        // is one many phones play.
        add(bySize ? Severity::Error : Severity::Warning, -1, Texts::tr("message"),
            Texts::tr("fits no MMS content class"));
    }

    // Why the message is outside `cc`; empty when it fits. `bySize`: for its size or a picture's.
    QString whyNot(const ContentClass& cc, bool& bySize) const {
        // Reset on each call, so after the loop in classify() it tells why the last and largest
        // class refused. That decides between an error and a warning there.
        bySize = false;
        // Keeps an entry used in several frames from being examined again within the same class.
        QSet<int> done;
        for (const Frame& frame : m_.frames)
            for (const Item& item : frame.items) {
                if (item.entry < 0 || done.contains(item.entry)) continue;
                done.insert(item.entry);
                const MediaType type = item.media.type;
                const MediaKind kind = KindOf(type);
                const QString name = s_.entries()[std::size_t(item.entry)].name;
                // Text fits every class. A picture needs a valid maximum size, which the Text
                // class lacks because its default QSize is invalid.
                bool allowed = kind == MediaKind::Text;
                if (kind == MediaKind::Picture)
                    allowed = cc.maxPicture.isValid() && (type != MediaType::Png || cc.png);
                else if (kind == MediaKind::Audio)
                    allowed = cc.audio && (type == MediaType::Amr || type == MediaType::Midi);
                else if (kind == MediaKind::Video)
                    allowed = cc.video && IsMmsVideo(type);
                if (!allowed)
                    return Texts::tr("%1 is %2, which the class does not carry").arg(name, ContentType(type));
                // The container alone does not settle a video: each track must be H.263 or AMR-NB,
                // or MPEG-4 Part 2 where the class has `mpeg4`. An H.264 track (avc1) or AAC sound
                // (mp4a) therefore rules out all the classes.
                if (kind == MediaKind::Video)
                    for (const QByteArray& codec : trackTypes(item.entry))
                        if (codec != "s263" && codec != "samr" && (codec != "mp4v" || !cc.mpeg4))
                            return Texts::tr("%1 holds %2, which the class does not carry")
                                .arg(name, codecName(codec));
                const QSize p = item.media.picture;
                // Width and height are compared separately and not turned: a 480x640 picture is
                // over 640x480 by its height.
                if (kind == MediaKind::Picture && p.isValid() &&
                    (p.width() > cc.maxPicture.width() || p.height() > cc.maxPicture.height())) {
                    bySize = true;
                    return Texts::tr("picture %1 is %2, over %3")
                        .arg(name, sizeText(p), sizeText(cc.maxPicture));
                }
            }
        // Comes after the items, so a format or picture that does not fit is named before the
        // total size. A message of exactly the limit fits.
        if (report_.size > cc.maxBytes) {
            bySize = true;
            return Texts::tr("%1 bytes, over %2").arg(report_.size).arg(kilobytes(cc.maxBytes));
        }
        return {};
    }

    // The tracks' sample types of a video file, read once.
    const QList<QByteArray>& trackTypes(int entry) const {
        // whyNot runs once for each class tried, and without this cache the video would be read
        // anew every time. The reference returned points into the hash and holds until the next
        // insertion, so it should be used up before another entry is asked for.
        if (!tracks_.contains(entry)) {
            const ReadAt read = [&](qint64 offset, qint64 length) { return s_.read(entry, offset, length); };
            tracks_.insert(entry, IsoSampleTypes(s_.entries()[std::size_t(entry)].size, read));
        }
        return tracks_[entry];
    }

    const Message& m_;
    const MessageSource& s_;
    const qint64 packageBytes_;
    CheckReport report_;
    // Mutable because whyNot is const and fills it on demand; keyed by entry index.
    mutable QHash<int, QList<QByteArray>> tracks_;
    // Filled by checkItems, including items it reports as errors, and read by classify() for the
    // size.
    QSet<int> used_;
    // Counts content of unknown type and content in the wrong element.
    int mediaErrors_ = 0;
};

}  // namespace

// The order is part of the contract: classify() takes the first match, and `CheckReport::fits` is
// an index into this list. A new class belongs where its limits place it among the others.
const std::vector<ContentClass>& ContentClasses() {
    static const std::vector<ContentClass> classes = {
        {"Text", 30 * 1024, QSize(), false, false, false, false},
        {"Image Basic", 30 * 1024, QSize(160, 120), false, false, false, false},
        {"Image Rich", 100 * 1024, QSize(640, 480), true, false, true, false},
        {"Video Basic", 100 * 1024, QSize(640, 480), true, true, true, false},
        {"Video Rich", 300 * 1024, QSize(640, 480), true, true, true, true},
        {"Megapixel", 600 * 1024, QSize(1600, 1200), true, true, true, true},
    };
    return classes;
}

// The worst finding decides: 2 with an error, 1 with warnings alone, 0 when there are no findings
// or just notes.
int CheckReport::exitStatus() const {
    int status = 0;
    for (const Finding& f : findings)
        if (f.severity != Severity::Note) status = std::max(status, f.severity == Severity::Error ? 2 : 1);
    return status;
}

// Pass a negative `packageBytes` when no package has been written yet; the size is then added up
// from the contents.
CheckReport CheckMessage(const Message& message, const MessageSource& source, qint64 packageBytes) {
    return Checker(message, source, packageBytes).run();
}

// Rounds up to whole kilobytes: 30720 bytes give 30, and 30721 give 31. `bytes` is expected not to
// be negative.
qint64 KilobytesUp(qint64 bytes) { return (bytes + 1023) / 1024; }

// The name counts by its encoded length, not its characters: in code page 936 an ASCII letter
// takes one byte and a Chinese character two.
qint64 PackageEntryBytes(const QString& name, qint64 contentBytes) {
    try {
        return qint64(package::entrySize(std::size_t(codepage::toAnsiStrict(name).size()), std::size_t(contentBytes)));
    } catch (const codepage::Unrepresentable&) {
        // Translated into the message error, with the name in it, so that callers need not know
        // the codepage exceptions.
        throw MessageError(QStringLiteral("%1: the name has no code page 936 form").arg(name));
    }
}

// Accepts a plain number or one with k or m in either case, so "300K" gives 307200. Everything
// else gives -1, including an empty text, zero, a negative number and a fraction.
qint64 ParseByteSize(const QString& text) {
    QString digits = text.trimmed();
    qint64 unit = 1;
    if (digits.endsWith(u'k', Qt::CaseInsensitive))
        unit = 1024;
    else if (digits.endsWith(u'm', Qt::CaseInsensitive))
        unit = 1024 * 1024;
    // A unit above 1 means that a letter was matched, so the last character is that letter.
    if (unit > 1) digits.chop(1);
    bool ok = false;
    const qint64 n = digits.toLongLong(&ok);
    // toLongLong would accept a leading plus sign, so it is refused by hand. The limit of 2^40
    // bytes is divided by the unit and tested before the multiplication, which therefore cannot
    // overflow.
    if (!ok || n <= 0 || digits.startsWith(u'+') || n > (qint64(1) << 40) / unit) return -1;
    return n * unit;
}

// A size equal to the budget passes. With a budget of 102400 and a size of 102500 the finding says
// 102400 bytes (100K), over by 100 bytes. It is an error, so exitStatus gives 2 from then on.
void CheckBudget(CheckReport& report, qint64 budget) {
    // The size itself is the report's own line: said once, in one measure.
    if (report.size > budget)
        report.findings.push_back({Severity::Error, Texts::tr("message"),
                                   Texts::tr("the package is over the budget of %1 bytes (%2K) by %3 bytes")
                                       .arg(budget)
                                       .arg(KilobytesUp(budget))
                                       .arg(report.size - budget),
                                   -1});
}

// One line per finding in the order they were added, then the size, the class and the reasons
// against the classes that were refused.
QString FormatReport(const CheckReport& report) {
    QString out;
    for (const Finding& f : report.findings)
        out += QStringLiteral("%1: %2: %3\n")
                   .arg(f.severity == Severity::Error     ? Texts::tr("error")
                        : f.severity == Severity::Warning ? Texts::tr("warning")
                                                          : Texts::tr("note"),
                        EscapeControls(f.where), EscapeControls(f.text));
    // A size of 0 is left out, as is the class line below when no class was found.
    if (report.size > 0) out += Texts::tr("size: %1 bytes\n").arg(report.size);
    if (report.fits >= 0) {
        const ContentClass& cc = ContentClasses()[std::size_t(report.fits)];
        out += Texts::tr("class: %1 (up to %2").arg(QLatin1String(cc.name), kilobytes(cc.maxBytes));
        // The Text class has no picture size, so its line ends after the byte limit.
        if (cc.maxPicture.isValid()) out += Texts::tr(", pictures up to %1").arg(sizeText(cc.maxPicture));
        out += QStringLiteral(")\n");
    }
    for (const QString& line : report.notFitting) out += Texts::tr("not %1\n").arg(line);
    return out;
}

}  // namespace mms
