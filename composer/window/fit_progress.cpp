#include "composer/window/fit_progress.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <atomic>
#include <exception>
#include <thread>

bool RunWithProgress(QWidget* owner, const QString& title,
                     const std::function<void(const mms::FitProgress&)>& work) {
    QProgressDialog box(owner);
    box.setObjectName(QStringLiteral("FitProgress"));
    box.setWindowTitle(title);
    box.setLabelText(title);
    box.setCancelButtonText(QStringLiteral("取消"));
    box.setWindowModality(Qt::WindowModal);
    box.setAutoClose(false);
    box.setAutoReset(false);
    box.setRange(0, 0);
    // A fit of a few pictures is over before the box would be read.
    box.setMinimumDuration(400);
    box.setMinimumWidth(360);

    std::atomic<bool> stop{false};
    std::exception_ptr failure;
    QEventLoop loop;
    // 取消, the window's close button and Escape.
    const auto cancel = [&] {
        stop = true;
        loop.quit();
    };
    QObject::connect(&box, &QProgressDialog::canceled, &loop, cancel);
    QObject::connect(&box, &QDialog::rejected, &loop, cancel);
    // Called on the worker: the box is told through its own thread's queue.
    const mms::FitProgress progress = [&](const QString& file, int percent) {
        QMetaObject::invokeMethod(
            &box,
            [&box, file, percent] {
                box.setLabelText(QStringLiteral("正在处理 %1").arg(file));
                if (percent < 0) {
                    box.setRange(0, 0);
                } else {
                    box.setRange(0, 100);
                    box.setValue(percent);
                }
            },
            Qt::QueuedConnection);
        return !stop;
    };
    std::thread worker([&] {
        try {
            work(progress);
        } catch (...) {
            failure = std::current_exception();
        }
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    // A cancelled worker stops at its next look at the hook, within a moment.
    worker.join();
    if (stop) return false;
    if (failure) std::rethrow_exception(failure);
    return true;
}
