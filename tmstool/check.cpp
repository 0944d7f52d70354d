/*
 * Checks one parsed message against what MMS carries and reports findings, the total size and the
 * smallest content class that fits. CheckMessage runs a Checker once over the message; its passes
 * share state, so their order matters. The root layout's size is needed to test the regions of the
 * items, and the item pass records which package entries are used and how many hold the wrong
 * media. The entry pass and the classification then build on those records. FormatReport and
 * exitStatus turn the finished report into text and a status number.
 */
#include "tmstool/check.h"

#include "tmstool/smil_values.h"

#include <QFileInfo>
#include <QSet>

namespace tmstool {

namespace {

// Integer division drops the remainder, so 1535 bytes would read as "1 KB". The class limits
// passed in are whole multiples of 1024 and print exactly.
QString kilobytes(qint64 bytes) { return QStringLiteral("%1 KB").arg(bytes / 1024); }

QString sizeText(QSize s) { return QStringLiteral("%1x%2").arg(s.width()).arg(s.height()); }

// Good for a single run, since run() moves report_ out. It holds the message by reference, so the
// message must outlive it.
class Checker {
public:
    explicit Checker(const Message& m) : m_(m) {}

    CheckReport run() {
        // Without a parsed document the passes have nothing to work on, so this error stands
        // alone: size stays 0 and fits stays -1.
        if (!m_.documentError.isEmpty()) {
            error(QStringLiteral("message"),
                  QStringLiteral("document does not parse: %1").arg(m_.documentError));
            return std::move(report_);
        }
        checkRootLayout();
        checkFrames();
        checkItems();
        checkEntries();
        classify();
        return std::move(report_);
    }

private:
    void error(const QString& where, const QString& text) {
        report_.findings.push_back({Severity::Error, where, text});
    }
    void warning(const QString& where, const QString& text) {
        report_.findings.push_back({Severity::Warning, where, text});
    }

    // Stores the root size only when both sides are positive pixel lengths. Otherwise rootW_ and
    // rootH_ stay 0, which checkRegion takes as unknown.
    void checkRootLayout() {
        const pugi::xml_node root = SelectNode(m_.document, "//head/layout/root-layout");
        if (!root) {
            error(QStringLiteral("message"), QStringLiteral("the layout has no root-layout"));
            return;
        }
        const auto w = ParseLength(Attr(root, "width"));
        const auto h = ParseLength(Attr(root, "height"));
        if (!w || !h || w->percent || h->percent || w->value <= 0 || h->value <= 0) {
            error(QStringLiteral("message"),
                  QStringLiteral("root-layout size \"%1\" x \"%2\" is not a size in pixels")
                      .arg(Attr(root, "width"), Attr(root, "height")));
            return;
        }
        rootW_ = w->value;
        rootH_ = h->value;
    }

    void checkFrames() {
        if (m_.frames == 0) error(QStringLiteral("message"), QStringLiteral("the body has no frame (par)"));
        int frame = 0;
        for (const pugi::xpath_node& par : SelectFrames(m_.document)) {
            // Counted before any continue, so a frame without a duration still takes its number
            // and the labels start at 1.
            const QString where = QStringLiteral("frame %1").arg(++frame);
            const QString dur = Attr(par.node(), "dur");
            if (dur.isEmpty()) {
                warning(where, QStringLiteral(
                                   "no duration (dur); phones show such a frame for their own default time"));
                // A missing duration is a warning, while an unreadable, zero or negative one is an
                // error.
                continue;
            }
            const auto ms = ParseClock(dur);
            if (!ms)
                error(where, QStringLiteral("duration \"%1\" is no clock value").arg(dur));
            else if (*ms <= 0)
                error(where, QStringLiteral("duration \"%1\" is not positive").arg(dur));
        }
    }

    void checkRegion(const MediaItem& item) {
        const pugi::xml_node region = FindRegion(m_.document, item.region);
        if (!region) {
            error(item.label(), QStringLiteral("region \"%1\" is not in the layout").arg(item.region));
            return;
        }
        // The root layout has already been reported, so measuring each region against an unknown
        // size would only add noise. Both sides are set together, so testing one is enough.
        if (rootW_ <= 0) return;
        double box[4];
        const char* names[4] = {"left", "top", "width", "height"};
        // The order of names matters: left and top must be in box before the width and height that
        // may be derived from them. Even indexes are measured against the root's width, odd ones
        // against its height.
        for (int i = 0; i < 4; ++i) {
            const QString text = Attr(region, names[i]);
            const double side = i % 2 == 0 ? rootW_ : rootH_;
            if (text.trimmed().isEmpty()) {
                // A missing offset is 0, and a missing extent runs to the far edge of the root.
                // With a root 176 wide and left at 16, an absent width becomes 176 - 16 = 160.
                box[i] = i < 2 ? 0 : side - box[i - 2];
                continue;
            }
            const auto length = ParseLength(text);
            if (!length) {
                error(item.label(), QStringLiteral("region \"%1\": %2 \"%3\" is no length")
                                        .arg(item.region, QLatin1String(names[i]), text));
                return;
            }
            box[i] = length->pixels(side);
        }
        // Half a pixel of slack: percentages of odd sizes do not come out whole.
        const double slack = 0.5;
        // With a root 175 wide, a region from 88 with width 87.5 ends at 175.5 and passes, while
        // one ending at 176 is reported. The slack does not apply to an empty or negative extent.
        if (box[0] < -slack || box[1] < -slack || box[0] + box[2] > rootW_ + slack ||
            box[1] + box[3] > rootH_ + slack || box[2] <= 0 || box[3] <= 0)
            error(item.label(),
                  QStringLiteral("region \"%1\" (%2,%3 %4x%5) lies outside the root layout (%6x%7)")
                      .arg(item.region)
                      .arg(box[0])
                      .arg(box[1])
                      .arg(box[2])
                      .arg(box[3])
                      .arg(rootW_)
                      .arg(rootH_));
    }

    // Works through each item from the outside in: element, region, source, entry, then content. A
    // failed step skips the later ones, except that a bad region does not stop the file from being
    // checked.
    void checkItems() {
        const PackageData& pkg = *m_.package;
        for (const MediaItem& item : m_.items) {
            const bool visual = item.element == u"text" || item.element == u"img" || item.element == u"video";
            if (!visual && item.element != u"audio") {
                error(item.label(),
                      QStringLiteral("element <%1> is not part of an MMS message").arg(item.element));
                continue;
            }
            if (visual) checkRegion(item);
            if (item.src.isEmpty()) {
                error(item.label(), QStringLiteral("no file (src is empty)"));
                continue;
            }
            if (item.entry < 0) {
                error(item.label(), QStringLiteral("file \"%1\" is not in the package").arg(item.src));
                continue;
            }
            // Recorded before the content is judged, so a file of the wrong type is not also
            // reported as unused. Being a set, it holds a file shown in several frames once.
            used_.insert(item.entry);
            const MediaType type = item.media.type;
            if (type == MediaType::Unknown) {
                ++mediaErrors_;
                error(item.label(), item.element == u"text"
                                        ? QStringLiteral("file is not plain text")
                                        : QStringLiteral("content is no picture, audio or video "
                                                         "format an MMS message can carry"));
                continue;
            }
            // Audio can be the fallback because other elements were turned away at the top of the
            // loop.
            const MediaKind expected = item.element == u"text"    ? MediaKind::Text
                                       : item.element == u"img"   ? MediaKind::Picture
                                       : item.element == u"video" ? MediaKind::Video
                                                                  : MediaKind::Audio;
            if (KindOf(type) != expected) {
                ++mediaErrors_;
                error(item.label(), QStringLiteral("<%1> holds %2").arg(item.element, ContentType(type)));
                continue;
            }
            // Lower-cased so that "A.JPG" compares as "jpg". Text files and names without a suffix
            // are exempt from the comparison.
            const QString suffix = QFileInfo(pkg.names[std::size_t(item.entry)]).suffix().toLower();
            if (KindOf(type) != MediaKind::Text && !suffix.isEmpty() && !sameType(suffix, type))
                warning(item.label(),
                        QStringLiteral("named .%1 but holds %2").arg(suffix, ContentType(type)));
            if (KindOf(type) == MediaKind::Picture && !item.media.picture.isValid())
                warning(item.label(), QStringLiteral("the picture's size cannot be read"));
        }
    }

    // Expects a lower-case suffix without its dot. Beyond the type's own extension it accepts the
    // aliases below; "mp4" on 3GPP content and "3gp" on MP4 content both pass, so clip.mp4 holding
    // 3GPP gives no warning.
    static bool sameType(const QString& suffix, MediaType type) {
        const QString ext = Extension(type).mid(1);
        if (suffix == ext) return true;
        static const struct {
            const char* suffix;
            MediaType type;
        } aliases[] = {{"jpeg", MediaType::Jpeg},    {"jpe", MediaType::Jpeg}, {"midi", MediaType::Midi},
                       {"mp4", MediaType::ThreeGpp}, {"3gp", MediaType::Mp4},  {"3g2", MediaType::ThreeGpp},
                       {"m4a", MediaType::Mp4},      {"wbm", MediaType::Wbmp}};
        for (const auto& a : aliases)
            if (suffix == QLatin1String(a.suffix) && type == a.type) return true;
        return false;
    }

    void checkEntries() {
        const PackageData& pkg = *m_.package;
        QSet<QString> seen;
        for (std::size_t i = 0; i < pkg.entries.size(); ++i) {
            const QString& name = pkg.names[i];
            const QString where = QStringLiteral("entry %1").arg(name);
            // Warns from the second occurrence on, so three entries of one name give two warnings.
            if (seen.contains(name))
                warning(where, QStringLiteral("the name appears more than once; the last one is used"));
            seen.insert(name);
            // Nothing refers to the document itself, so it is exempt. Among entries sharing a
            // name, only the one that a lookup by name returns can be called unused; the others
            // have the duplicate warning.
            if (int(i) != m_.documentEntry && pkg.find(name) == int(i) && !used_.contains(int(i)))
                warning(where, QStringLiteral("not used by the document"));
        }
    }

    // Tries the classes from the smallest up and stops at the first that fits. A 320x240 JPEG in a
    // message of 50 KB fails Text, which has no pictures, and Image Basic, which ends at 160x120,
    // then fits Image Rich: fits is 2 and notFitting has two lines.
    void classify() {
        const PackageData& pkg = *m_.package;
        // The size must be complete before whyNot is called, which compares it with each class's
        // limit.
        report_.size = qint64(pkg.entries[std::size_t(m_.documentEntry)].content.size());
        for (int i : used_) report_.size += qint64(pkg.entries[std::size_t(i)].content.size());

        // A file that is no MMS format, or sits in the wrong element, has been reported; which class
        // the rest would fit says nothing useful.
        if (mediaErrors_ > 0) return;
        const auto& classes = ContentClasses();
        for (std::size_t c = 0; c < classes.size(); ++c) {
            const QString why = whyNot(classes[c]);
            if (why.isEmpty()) {
                report_.fits = int(c);
                return;
            }
            report_.notFitting << QStringLiteral("%1: %2").arg(QLatin1String(classes[c].name), why);
        }
        error(QStringLiteral("message"), QStringLiteral("fits no MMS content class"));
    }

    // Why the message is outside `cc`; empty when it fits.
    QString whyNot(const ContentClass& cc) const {
        QSet<int> done;
        for (const MediaItem& item : m_.items) {
            if (item.entry < 0 || done.contains(item.entry)) continue;
            done.insert(item.entry);
            const MediaType type = item.media.type;
            const MediaKind kind = KindOf(type);
            const QString name = pkg().names[std::size_t(item.entry)];
            bool allowed = kind == MediaKind::Text;
            if (kind == MediaKind::Picture)
                allowed = cc.maxPicture.isValid() && (type != MediaType::Png || cc.png);
            else if (kind == MediaKind::Audio)
                allowed = cc.audio && (type == MediaType::Amr || type == MediaType::Midi);
            else if (kind == MediaKind::Video)
                allowed = cc.video;
            if (!allowed)
                return QStringLiteral("%1 is %2, which the class does not carry")
                    .arg(name, ContentType(type));
            const QSize p = item.media.picture;
            // Width is compared with width and height with height, and a picture exactly at the
            // limit fits: 160x120 passes Image Basic, 120x160 does not. A picture of unreadable
            // size passes here, having had its warning in checkItems.
            if (kind == MediaKind::Picture && p.isValid() &&
                (p.width() > cc.maxPicture.width() || p.height() > cc.maxPicture.height()))
                return QStringLiteral("picture %1 is %2, over %3")
                    .arg(name, sizeText(p), sizeText(cc.maxPicture));
        }
        if (report_.size > cc.maxBytes)
            return QStringLiteral("%1 bytes, over %2").arg(report_.size).arg(kilobytes(cc.maxBytes));
        return {};
    }

    const PackageData& pkg() const { return *m_.package; }

    const Message& m_;
    CheckReport report_;
    double rootW_ = 0, rootH_ = 0;
    QSet<int> used_;
    int mediaErrors_ = 0;
};

}  // namespace

// The order is part of the contract: classify takes the first fit as the smallest, and
// CheckReport::fits is an index into this list. A default QSize is invalid, which is how Text says
// it takes no pictures.
const std::vector<ContentClass>& ContentClasses() {
    static const std::vector<ContentClass> classes = {
        {"Text", 30 * 1024, QSize(), false, false, false},
        {"Image Basic", 30 * 1024, QSize(160, 120), false, false, false},
        {"Image Rich", 100 * 1024, QSize(640, 480), true, false, true},
        {"Video Basic", 100 * 1024, QSize(640, 480), true, true, true},
        {"Video Rich", 300 * 1024, QSize(640, 480), true, true, true},
        {"Megapixel", 600 * 1024, QSize(1600, 1200), true, true, true},
    };
    return classes;
}

int CheckReport::exitStatus() const {
    int status = 0;
    // The maximum keeps the worst severity whatever the order of findings, so a warning after an
    // error leaves the status at 2.
    for (const Finding& f : findings) status = std::max(status, f.severity == Severity::Error ? 2 : 1);
    return status;
}

CheckReport CheckMessage(const Message& message) { return Checker(message).run(); }

QString FormatReport(const CheckReport& report) {
    QString out;
    // The three texts go in through one arg call, so a "%1" inside a file name is not taken for a
    // placeholder.
    for (const Finding& f : report.findings)
        out += QStringLiteral("%1: %2: %3\n")
                   .arg(f.severity == Severity::Error ? QLatin1String("error") : QLatin1String("warning"),
                        f.where, f.text);
    if (report.size > 0) out += QStringLiteral("size: %1 bytes\n").arg(report.size);
    // Guards the index: fits is -1 when no class fits or when classification was skipped.
    if (report.fits >= 0) {
        const ContentClass& cc = ContentClasses()[std::size_t(report.fits)];
        out += QStringLiteral("class: %1 (up to %2").arg(QLatin1String(cc.name), kilobytes(cc.maxBytes));
        if (cc.maxPicture.isValid())
            out += QStringLiteral(", pictures up to %1").arg(sizeText(cc.maxPicture));
        out += QStringLiteral(")\n");
    }
    for (const QString& line : report.notFitting) out += QStringLiteral("not %1\n").arg(line);
    return out;
}

}  // namespace tmstool
