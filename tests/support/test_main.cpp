// One QApplication for every test of a binary; window tests run headless (offscreen platform).
#include <gtest/gtest.h>
#include <QApplication>
#include <QThreadPool>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    // A test's tiles may still be drawing on the workers: they end before the application.
    QThreadPool::globalInstance()->waitForDone();
    return status;
}
