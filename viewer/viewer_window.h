#pragma once
// The viewer's window: the message playing frame by frame on a canvas, with the controls a
// person expects and a bar showing the time left in the frame.

#include "common/presentation/renderer.h"
#include "viewer/frame_media.h"
#include "viewer/package_source.h"
#include "viewer/playback.h"

#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <memory>

class QAction;
class QLabel;
class QProgressBar;
class QProgressDialog;
class QToolButton;

// The current frame, scaled and centred; what plays in it comes from the window.
class MessageCanvas : public QWidget {
    Q_OBJECT
public:
    MessageCanvas(const mms::Message& message, QWidget* parent);

    void setFrame(int index);
    void setZoom(double zoom);
    // How large the message shows: the zoom, or less when the canvas is smaller; in full
    // screen as large as fits.
    double scale() const;
    // Where the message lies on the canvas.
    QRect messageRect() const;
    QSize sizeHint() const override;

    presentation::LiveMedia live;
    presentation::MediaCache media;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const mms::Message& message_;
    int frame_ = 0;
    double zoom_ = 1;
};

class ViewerWindow : public QWidget {
    Q_OBJECT
public:
    // Shows `package` at its first frame, paused; play() starts it.
    ViewerWindow(OpenedPackage package, std::unique_ptr<Clock> clock, std::unique_ptr<FrameMedia> media,
                 QWidget* parent = nullptr);
    ~ViewerWindow() override;

    Playback& playback() { return *playback_; }
    const mms::Message& message() const { return package_.message; }
    double zoom() const { return zoom_; }
    void setZoom(double zoom);
    void zoomIn();
    void zoomOut();
    void toggleFullScreen();
    // Reads the clock into the time bar; a timer does it while playing.
    void refreshTimeBar();
    // "导出视频...": asks for a file name and writes the message there as an MP4 video, with a
    // progress bar and a cancel button; playing pauses.
    void exportVideo();

    // The zoom steps, and the largest at which a message fits comfortably on a screen of
    // `available` size: at most four fifths of it, and never below 1.
    static const QVector<double>& ZoomSteps();
    static double InitialZoom(QSize message, QSize available);

    MessageCanvas* canvas;
    QToolButton* previousButton;
    QToolButton* playButton;
    QToolButton* nextButton;
    QToolButton* restartButton;
    QLabel* counter;        // "3 / 7"
    QProgressBar* timeBar;  // time left in the frame
    QLabel* zoomLabel;
    QToolButton* exportButton;
    QAction* exportAction;                      // the button, the canvas's context menu and Ctrl+E
    QProgressDialog* exportProgress = nullptr;  // while a video is written

    // Places the window beside `other` (the editor's window), on its right where the screen has
    // room, else on its left, else over its right edge.
    void placeBeside(const QRect& other);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void showFrame(int index);
    void showPlaying(bool playing);
    void fitWindow();
    // The zoom the message is shown at, which the window's size or full screen may hold below
    // the chosen step.
    void showZoom();
    // The buttons' icons in the palette's own text colour, so that they show on a dark one too.
    void paintIcons();

    OpenedPackage package_;
    std::unique_ptr<Clock> clock_;
    std::unique_ptr<FrameMedia> media_;
    std::unique_ptr<Playback> playback_;
    QTimer tick_;
    double zoom_ = 1;
};

// Plays the package named in `arguments` (asks for one when there is none) in a window until it
// is closed; "--beside X,Y,W,H" first places the window beside that rectangle (the editor's
// preview passes its own window). A package that cannot be shown gets a message box. The exit
// code: 0, or 2 for a package that cannot be shown, 1 for wrong arguments.
int RunWindow(const QStringList& arguments);

// Quits the application on SIGINT, SIGTERM and SIGHUP, so that the private folder is removed.
void QuitOnTerminationSignals();
