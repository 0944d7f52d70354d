// Fitting a message to a size budget: photos of 1 to 12 MP made by ImageMagick, fitted to 300K and
// 100K; what comes out is read back as any program would, by Qt's own readers.
#include "common/picture/fit.h"

#include "common/codepage/codepage.h"
#include "common/message/check.h"
#include "common/message/message.h"
#include "tests/support/package_entries.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <map>
#include <memory>

// Failure messages carry the summary.
std::ostream& operator<<(std::ostream& os, const QString& s) { return os << s.toStdString(); }

namespace {

constexpr qint64 K = 1024;

// `jpeg` with an EXIF block that holds only the orientation tag (1 to 8), right after its start
// marker, as cameras write it. ImageMagick writes no EXIF block of its own.
QByteArray WithOrientation(const QByteArray& jpeg, int orientation) {
    const QByteArray tiff = QByteArray("MM\0*\0\0\0\x08" "\0\x01" "\x01\x12\0\x03\0\0\0\x01\0", 19) +
                            char(orientation) + QByteArray(2 + 4, '\0');
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    const int length = int(payload.size()) + 2;
    return jpeg.left(2) + "\xFF\xE1" + char(length >> 8) + char(length & 0xFF) + payload + jpeg.mid(2);
}

// Photos made once for the whole test program: smooth noise, which compresses like a photo.
class Photos {
public:
    static Photos& get() {
        static Photos photos;
        return photos;
    }
    QString missing;  // why no photos could be made
    // Name and bytes, the largest first.
    std::vector<std::pair<QString, QByteArray>> files;
    const QByteArray& operator[](const QString& name) const {
        for (const auto& f : files)
            if (f.first == name) return f.second;
        throw std::out_of_range(name.toStdString());
    }

private:
    Photos() {
        const QString convert = QStandardPaths::findExecutable("convert");
        if (convert.isEmpty() || !dir_.isValid()) {
            missing = "ImageMagick's convert is not installed";
            return;
        }
        const struct {
            const char* name;
            const char* size;
            const char* seed;
            int orientation;
        } made[] = {
            {"p12.jpg", "4000x3000", "400x300", 1},  // 12 MP
            {"p5.jpg", "1944x2592", "194x259", 1},   // 5 MP, portrait
            {"p2.jpg", "1600x1200", "160x120", 1},   // 2 MP
            {"p1.jpg", "1152x864", "115x86", 1},     // 1 MP
            // 2 MP stored 1600x1200 with EXIF orientation 6: upright it is 1200x1600.
            {"o6.jpg", "1600x1200", "160x120", 6},
        };
        for (const auto& m : made) {
            const QString out = dir_.filePath(m.name);
            QProcess p;
            p.start(convert, {"-size", m.seed, "xc:", "-seed", "7", "+noise", "Random", "-blur", "0x1", "-resize",
                              QString(m.size) + "!", "-quality", "92", out});
            if (!p.waitForFinished(120000) || p.exitCode() != 0) {
                missing = "convert failed: " + QString::fromLocal8Bit(p.readAllStandardError());
                return;
            }
            files.emplace_back(m.name, m.orientation == 1 ? ReadAll(out) : WithOrientation(ReadAll(out), m.orientation));
        }
    }
    QTemporaryDir dir_;
};

// A message package of `photos` (name, bytes), one frame each: the picture in a 240x240 region
// that fits it in ("meet"), a text below.
QString PhotoMessage(const QString& path, const std::vector<std::pair<QString, QByteArray>>& photos,
                     const QString& fit = "meet", const std::vector<std::pair<QString, QByteArray>>& clips = {}) {
    QString pars;
    for (const auto& [name, bytes] : photos)
        pars += QString("<par dur=\"5000ms\"><img src=\"%1\" region=\"Image\"/><text src=\"t.txt\" region=\"Text\"/></par>")
                    .arg(name);
    for (const auto& [name, bytes] : clips)
        pars += QString("<par dur=\"5000ms\"><%1 src=\"%2\"%3/></par>")
                    .arg(name.endsWith(".amr") ? "audio" : "video", name,
                         name.endsWith(".amr") ? "" : " region=\"Image\"");
    const QString doc =
        QString("<smil><head><layout><root-layout width=\"240\" height=\"320\"/>"
                "<region id=\"Image\" left=\"0\" top=\"0\" width=\"240\" height=\"240\" fit=\"%1\"/>"
                "<region id=\"Text\" left=\"0\" top=\"240\" width=\"240\" height=\"80\"/></layout></head>"
                "<body>%2</body></smil>")
            .arg(fit, pars);
    QByteArray bytes = RawEntryBytes("smil.smil", doc.toUtf8(), quint32(doc.toUtf8().size()));
    bytes += RawEntryBytes("t.txt", "hello", 5);
    for (const auto& list : {photos, clips})
        for (const auto& [name, content] : list)
            bytes += RawEntryBytes(codepage::toAnsi(name), content, quint32(content.size()));
    WriteFile(path, bytes);
    return path;
}

// The photos of a message of `count`: the five made ones in turn, each under a name of its own.
std::vector<std::pair<QString, QByteArray>> Take(int count) {
    std::vector<std::pair<QString, QByteArray>> out;
    auto it = Photos::get().files.begin();
    for (int i = 0; i < count; ++i, ++it) {
        if (it == Photos::get().files.end()) it = Photos::get().files.begin();
        out.emplace_back(QString("%1_%2").arg(i + 1).arg(it->first), it->second);
    }
    return out;
}

struct Fitted {
    mms::FitPlan plan;
    qint64 packageBytes = 0;
};

Fitted Fit(const QString& path, qint64 budget) {
    const mms::MessageSource source = mms::MessageSource::package(path);
    const qint64 bytes = QFileInfo(path).size();
    return {mms::FitToBudget(mms::ReadMessage(source), source, bytes, budget), bytes};
}

QImage Decoded(const QByteArray& bytes, QImageIOHandler::Transformations* turn = nullptr) {
    QBuffer b;
    b.setData(bytes);
    b.open(QIODevice::ReadOnly);
    QImageReader r(&b);
    r.setAutoTransform(false);
    if (turn) *turn = r.transformation();
    return r.read();
}

class FitTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Photos::get().missing.isEmpty()) GTEST_SKIP() << Photos::get().missing.toStdString();
    }
    QTemporaryDir dir;
};

// A 240x240 "meet" region: the picture's size inside it, proportions kept.
QSize MeetSize(QSize from) { return from.scaled(240, 240, Qt::KeepAspectRatio).boundedTo(from); }

TEST_F(FitTest, OneFiveAndTwentyPhotosUnder300KAnd100K) {
    for (int count : {1, 5, 20})
        for (qint64 budget : {300 * K, 100 * K}) {
            SCOPED_TRACE(QString("%1 photos, budget %2").arg(count).arg(budget).toStdString());
            const auto photos = Take(count);
            const Fitted f = Fit(PhotoMessage(dir.filePath("m.tms"), photos), budget);
            const mms::FitReport& r = f.plan.report;
            EXPECT_EQ(r.before, f.packageBytes);
            EXPECT_TRUE(r.reached) << mms::FitSummary(r);
            EXPECT_LE(r.after, budget);

            // The package shrinks by exactly what the contents shrink.
            qint64 after = f.packageBytes;
            for (const mms::PictureFit& p : r.pictures) after += p.after - p.before;
            EXPECT_EQ(r.after, after);

            int below = 0;
            for (const mms::PictureFit& p : r.pictures) {
                SCOPED_TRACE(p.name.toStdString());
                ASSERT_TRUE(f.plan.files.count(p.name));
                const QByteArray& bytes = f.plan.files.at(p.name);
                EXPECT_EQ(bytes.size(), p.after);
                QImageIOHandler::Transformations turn;
                const QImage image = Decoded(bytes, &turn);
                ASSERT_FALSE(image.isNull());
                EXPECT_EQ(image.size(), p.to);
                EXPECT_EQ(turn, QImageIOHandler::TransformationNone);
                // Proportions within a pixel's rounding.
                EXPECT_NEAR(double(p.to.width()) / p.to.height(), double(p.from.width()) / p.from.height(),
                            2.0 / std::min(p.to.width(), p.to.height()));
                // Smaller than the region only when reported.
                const QSize region = MeetSize(p.from);
                const bool smaller = p.to.width() < region.width() || p.to.height() < region.height();
                EXPECT_EQ(smaller, p.belowRegion) << p.to.width() << "x" << p.to.height();
                EXPECT_GE(p.quality, 40);
                below += p.belowRegion;
            }
            // A picture goes below its region only when every picture is down to the floor quality.
            if (below > 0) {
                for (const mms::PictureFit& p : r.pictures) EXPECT_EQ(p.quality, 40);
            }
            // Twenty photos in 100K cannot all keep their region; one photo in 300K needs no more
            // than scaling.
            if (count == 20 && budget == 100 * K) {
                EXPECT_GT(below, 0);
            }
            if (count == 1) {
                EXPECT_EQ(r.pictures.at(0).quality, mms::kFitQualities[0]);
            }
        }
}

TEST_F(FitTest, OrientedPhotoComesOutUprightWithoutTag) {
    // Stored 1600x1200 with orientation 6 (turn a quarter right): its stored top-left corner is
    // painted red, and upright that corner is at the top right.
    QImage stored(1600, 1200, QImage::Format_RGB32);
    stored.fill(Qt::white);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x) stored.setPixel(x, y, qRgb(255, 0, 0));
    QByteArray plain;
    QBuffer b(&plain);
    b.open(QIODevice::WriteOnly);
    ASSERT_TRUE(stored.save(&b, "JPEG", 95));
    const QByteArray oriented = WithOrientation(plain, 6);
    QImageIOHandler::Transformations turn;
    ASSERT_EQ(Decoded(oriented, &turn).size(), QSize(1600, 1200));
    ASSERT_EQ(turn, QImageIOHandler::TransformationRotate90);  // the fixture is what it says
    const QString pkg = PhotoMessage(dir.filePath("m.tms"), {{"o.jpg", oriented}});
    const Fitted f = Fit(pkg, QFileInfo(pkg).size() - 1);
    ASSERT_EQ(f.plan.report.pictures.size(), 1u);
    const mms::PictureFit& fit = f.plan.report.pictures[0];
    EXPECT_EQ(fit.from, QSize(1200, 1600));
    EXPECT_EQ(fit.to, QSize(180, 240));
    const QImage out = Decoded(f.plan.files.at("o.jpg"), &turn);
    EXPECT_EQ(turn, QImageIOHandler::TransformationNone);
    ASSERT_EQ(out.size(), QSize(180, 240));
    EXPECT_GT(qRed(out.pixel(170, 10)), 200);
    EXPECT_LT(qGreen(out.pixel(170, 10)), 60);
    EXPECT_GT(qGreen(out.pixel(10, 10)), 200);  // white, not red
    EXPECT_GT(qGreen(out.pixel(170, 230)), 200);
}

TEST_F(FitTest, RegionFitDecidesTheSizeAndTheLargestRegionWins) {
    const QByteArray photo = Photos::get()["p2.jpg"];  // 1600x1200
    const struct {
        const char* fit;
        QSize to;
    } cases[] = {
        {"meet", {240, 180}},   // inside the region
        {"slice", {320, 240}},  // over the whole region
        {"fill", {320, 240}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fit);
        // Just over the budget: scaling to the region is enough.
        const QString pkg = PhotoMessage(dir.filePath("m.tms"), {{"a.jpg", photo}}, c.fit);
        const Fitted f = Fit(pkg, QFileInfo(pkg).size() - 1);
        ASSERT_EQ(f.plan.report.pictures.size(), 1u);
        EXPECT_EQ(f.plan.report.pictures[0].to, c.to);
        EXPECT_FALSE(f.plan.report.pictures[0].belowRegion);
    }
}

TEST_F(FitTest, NotReachedNamesTheBiggestFilesLeft) {
    // A video and a sound of 200K each cannot shrink: the fit does what the pictures allow.
    QByteArray video = QByteArray("\0\0\0\x18" "ftyp3gp4\0\0\0\0" "3gp4isom", 24);
    video += QByteArray(200 * K, '\x11');
    QByteArray amr = "#!AMR\n";
    while (amr.size() < 150 * K) amr += char(0x3C) + QByteArray(31, '\0');
    const Fitted f = Fit(PhotoMessage(dir.filePath("m.tms"), Take(3), "meet", {{"clip.3gp", video}, {"s.amr", amr}}),
                         300 * K);
    const mms::FitReport& r = f.plan.report;
    EXPECT_FALSE(r.reached);
    EXPECT_GT(r.after, 300 * K);
    EXPECT_EQ(r.pictures.size(), 3u);
    for (const mms::PictureFit& p : r.pictures) EXPECT_TRUE(p.belowRegion);  // all it could
    ASSERT_GE(r.biggest.size(), 2u);
    EXPECT_EQ(r.biggest[0].first, "clip.3gp");
    EXPECT_EQ(r.biggest[0].second, video.size());
    EXPECT_EQ(r.biggest[1].first, "s.amr");
    EXPECT_EQ(r.biggest[1].second, amr.size());
    const QString summary = mms::FitSummary(r);
    EXPECT_TRUE(summary.startsWith("3 张图片已压缩, ")) << summary.toStdString();
    EXPECT_TRUE(summary.contains(QString("仍超出限额 %1K").arg(mms::KilobytesUp(r.after - 300 * K))))
        << summary.toStdString();
    EXPECT_TRUE(summary.contains(QString("clip.3gp %1K, s.amr %2K")
                                     .arg(mms::KilobytesUp(video.size()))
                                     .arg(mms::KilobytesUp(amr.size()))))
        << summary.toStdString();
}

TEST_F(FitTest, OtherFormatsAndMessagesUnderBudget) {
    // A PNG is scaled down and stays a PNG; a GIF is left alone; nothing changes under the budget.
    QImage big(1200, 900, QImage::Format_RGB32);
    for (int y = 0; y < big.height(); ++y)
        for (int x = 0; x < big.width(); ++x) big.setPixel(x, y, qRgb(x * 7 % 256, y * 3 % 256, (x ^ y) % 256));
    QByteArray png, gif;
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    ASSERT_TRUE(big.save(&b, "PNG"));
    const QString gifPath = dir.filePath("g.gif");
    QProcess p;
    p.start(QStandardPaths::findExecutable("convert"), {"-size", "800x600", "plasma:", gifPath});
    ASSERT_TRUE(p.waitForFinished(60000) && p.exitCode() == 0);
    gif = ReadAll(gifPath);

    const QString pkg = PhotoMessage(dir.filePath("m.tms"), {{"a.png", png}, {"g.gif", gif}});
    const Fitted f = Fit(pkg, QFileInfo(pkg).size() - 1);
    EXPECT_TRUE(f.plan.report.reached);
    ASSERT_EQ(f.plan.report.pictures.size(), 1u);
    EXPECT_EQ(f.plan.report.pictures[0].name, "a.png");
    EXPECT_EQ(f.plan.report.pictures[0].to, QSize(240, 180));
    EXPECT_EQ(f.plan.report.pictures[0].quality, 0);
    EXPECT_TRUE(f.plan.files.at("a.png").startsWith("\x89PNG"));
    EXPECT_EQ(f.plan.files.count("g.gif"), 0u);

    const Fitted under = Fit(pkg, f.packageBytes);
    EXPECT_TRUE(under.plan.report.reached);
    EXPECT_TRUE(under.plan.report.pictures.empty());
    EXPECT_TRUE(under.plan.files.empty());
    EXPECT_EQ(under.plan.report.after, f.packageBytes);
}

TEST(FitText, SummaryAndSizes) {
    mms::FitReport r;
    r.before = 312 * K - 100;
    r.after = 288 * K - 5;
    r.budget = 300 * K;
    r.reached = true;
    r.pictures.resize(3);
    EXPECT_EQ(mms::FitSummary(r), "3 张图片已压缩, 312K → 288K");
    r.pictures.clear();
    r.after = r.before;
    EXPECT_EQ(mms::FitSummary(r), "没有图片需要压缩, 彩信大小 312K");
    r.reached = false;
    r.biggest = {{"v.3gp", 250 * K}, {"s.amr", 40 * K + 1}};
    EXPECT_EQ(mms::FitSummary(r),
              "没有图片可以压缩, 彩信大小 312K; 仍超出限额 12K (312K / 300K); 最大的文件: v.3gp 250K, s.amr 41K "
              "(视频和音频不重新编码)");

    const struct {
        const char* text;
        qint64 bytes;
    } sizes[] = {{"300K", 300 * K}, {"300k", 300 * K}, {"307200", 307200}, {"1M", K * K}, {" 2m ", 2 * K * K},
                 {"", -1},          {"K", -1},         {"-5K", -1},        {"0", -1},      {"1.5M", -1},
                 {"300KB", -1},     {"+3", -1}};
    for (const auto& s : sizes) EXPECT_EQ(mms::ParseByteSize(s.text), s.bytes) << s.text;

    // An entry: its name in code page 936, the terminator, four length bytes, the content.
    EXPECT_EQ(mms::PackageEntryBytes("图片.jpg", 100), 8 + 1 + 4 + 100);
    EXPECT_THROW(mms::PackageEntryBytes("😀.jpg", 1), mms::MessageError);
}

}  // namespace
