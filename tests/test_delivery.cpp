// Delivering a message: the subject it keeps, the MM7 SubmitReq, and sending to a gateway started
// here on 127.0.0.1 (MM7 to a VASP gateway, MM1 to an MMSC), read back by independent decoders.
#include "tmstool/tool.h"

#include "tests/support/received_fixture.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

struct Result {
    int status;
    QString out, err;
};

Result Tool(const QStringList& args) {
    QString out, err;
    QTextStream o(&out), e(&err);
    const int status = tmstool::Run(args, o, e);
    o.flush();
    e.flush();
    return {status, out, err};
}

class Delivery : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }
    // The received PDU (Chinese subject, two frames) imported as a package.
    QString receivedPackage() {
        WriteFile(path("received.mms"), received::Pdu());
        const Result r = Tool({"import", path("received.mms"), path("m.tms")});
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        return path("m.tms");
    }
};

// --- the subject ---

// A received subject lives on in the package, goes out with every export and comes back in.
TEST_F(Delivery, SubjectMakesTheRoundTrip) {
    const QString pkg = receivedPackage();
    EXPECT_TRUE(Tool({"list", pkg}).out.startsWith("Subject: " + received::kSubject + "\n"));
    for (const char* format : {"--mms", "--mime"}) {
        SCOPED_TRACE(format);
        ASSERT_EQ(Tool({"export", pkg, format, path("out")}).status, 0);
        const Result back = Tool({"import", path("out"), path("back.tms")});
        ASSERT_EQ(back.status, 0) << back.err.toStdString();
        EXPECT_TRUE(back.out.startsWith("Subject: " + received::kSubject + "\n")) << back.out.toStdString();
        EXPECT_TRUE(Tool({"list", path("back.tms")}).out.startsWith("Subject: " + received::kSubject + "\n"));
        // --subject wins over the kept one.
        ASSERT_EQ(Tool({"export", pkg, format, path("out"), "--subject", "Other"}).status, 0);
        EXPECT_TRUE(Tool({"list", path("out")}).out.startsWith("Subject: Other\n"));
    }
}

}  // namespace
