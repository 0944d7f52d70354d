#pragma once
// The message being edited, below the window: the document, the working folder, the current frame,
// the selection and the changed state in one place, every edit one step of a bounded undo history.
// No widgets: the window is its view and calls its commands.

#include "common/package/package_reader.h"
#include "composer/document/conversion.h"
#include "composer/document/frame_layouts.h"
#include "composer/document/smil_document.h"
#include "composer/editing/kept_files.h"
#include "composer/editing/properties.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

// Which element editor of the canvas is selected, and the region it shows.
struct Selection {
    enum Editor { None, Picture1, Picture2, Text1, Text2, Video };
    Editor editor = None;
    QString region;
};

class EditSession : public QObject {
    Q_OBJECT
public:
    // At least this many steps can be taken back, while the files they keep take no more than
    // kKeptLimit bytes; the oldest steps go first.
    static constexpr int kHistoryLimit = 100;
    static constexpr qint64 kKeptLimit = 256LL * 1024 * 1024;
    // Keys typed into one text with no longer pause than this (milliseconds) are one step.
    static constexpr quint32 kTypingPause = 1500;
    // The marker of unsaved changes beside the working folder `folder` (ending with "/"), as its
    // lock lies beside it; it holds the package path, if any.
    static QString MarkerPath(const QString& folder);
    // Where the history keeps the files its steps replaced, beside the working folder `folder`.
    static QString HistoryFolder(const QString& folder);

    SmilDocument Document;
    QString Folder;         // the working folder, ending with "/"
    int CurrentFrame = -1;  // index of the current frame, -1 for none
    QSize Size{240, 320};   // the message's size in pixels as last applied (AppliedSize)
    Selection Selected;
    QString PackagePath;  // the package the message came from or was last saved to; empty when new
    qint64 KeptLimit = kKeptLimit;  // bytes of kept files past which the oldest steps go

    // What the code of an Edit may change in the document itself: anything (the whole text is
    // written out again when the step ends), or nothing, the document changing only through the
    // session's commands (only the regions and frames they added or removed are written out).
    enum class Reach { Anything, CommandsOnly };

    // Starts the history afresh from the document as it is now (New, Open, recovery). With
    // `modified` the message counts as changed until it is saved.
    void Restart(bool modified = false);

    // New: the working folder made and emptied, the template at `templatePath` loaded with
    // `globals` written into it, no frame current, the history afresh. A template that cannot be
    // loaded leaves the document empty (its file says so too) and throws EDocumentError.
    void New(const QString& templatePath, const GlobalProperties& globals);
    // The document at `path` in the working folder (unpacked or recovered) becomes the message:
    // loaded, the global properties `globals` gives once it is (the view takes the document's own
    // first) written into it, its first frame current, the history afresh; with `changed` it counts
    // as changed until saved. A document that cannot be loaded leaves it empty and throws
    // EDocumentError.
    void Load(const QString& path, bool changed, const std::function<GlobalProperties()>& globals);

    // Runs `change` as one step named `name`: the document before and after it, the files it
    // declared with Keep before writing them, and the current frame before and after. An Edit run
    // inside another joins it. A change that throws still leaves a step for what it did. A step
    // that changed the document writes its text into the working folder; a failed write throws
    // EInOutError naming the file, the step staying done.
    void Edit(const QString& name, const std::function<void()>& change) {
        Edit(name, Reach::Anything, change);
    }
    void Edit(const QString& name, Reach reach, const std::function<void()>& change);
    // Inside an Edit: the file `name` of the working folder is about to be written or removed.
    void Keep(const QString& name);

    // Open, before Load: the package at `path` unpacked into the working folder, or with
    // `received` the files of the received message it names written there; a received message
    // that cannot be read leaves the folder as it was. Never throws: the result says what failed.
    UnpackResult Unpack(const QString& path, bool received);
    // The document of the files `unpacked` (in package order): the first ".smil" entry, else a
    // presentation made of the files, in the editor's form and titled with the subject of the
    // received message last unpacked, written as "smil.smil"; empty when there is nothing to
    // show. Throws when the made presentation cannot be written.
    QString DocumentFile(const QStringList& unpacked);
    // Writes the message as the package at `path`: the document as the session holds it, then
    // every item's file. With `saved` the message counts as saved there (not for the preview).
    // Returns the package's size; throws as WriteMessagePackage does, the old file left whole.
    std::uint64_t Save(const QString& path, bool saved = true);

    // The commands, each one step (or part of the Edit it runs in).
    // Frames in the document.
    int Frames() const;
    // The frames in their order, as SelectFrames gives them.
    pugi::xpath_node_set FrameNodes() const;
    // A frame of `layout` lasting `dur` at index `at` (kept within 0 to Frames(), the end for
    // -1), numbered by the frame count unless a frame already uses that number; it becomes the
    // current frame. Returns its index.
    int AddFrame(const FrameLayout& layout, const QString& dur, int at, const StartingMedia& media);
    // Removes frame `index` and its regions; the media files stay. The frame now at its place (or
    // the last one) becomes current, none when none is left.
    void DeleteFrame(int index);
    // Swaps frames `a` and `b`, the current frame going with its frame; false when either is missing.
    bool MoveFrame(int a, int b);
    // The text file `name` now holds `text`; keys typed without a pause join the step before.
    void TypeText(const QString& name, const QString& text);
    // Ends the typing step, so that the next key makes a new one.
    void SealTyping();
    // The media file `name` now holds `bytes` (a replaced picture).
    void WriteMedia(const QString& name, const QByteArray& bytes);
    // Copies `chosen` into the working folder as frame `frame`'s video (named after `region`);
    // returns the new src. Throws when the frame has no video item, the file holds no video format
    // the message core knows ("不是视频文件: NAME", nothing changed) or the copy fails. Given
    // `converted`, the chosen file's conversion to 3GP, that is written in its place as a ".3gp".
    QString ChooseVideo(int frame, const QString& region, const QString& chosen,
                        const QByteArray& converted = {});
    // Copies `chosen` as frame `frame`'s audio, making its audio item on the first use; refuses a
    // file that holds no audio format ("不是音频文件: NAME"). `converted`: its AMR, as an ".amr".
    QString ChooseAudio(int frame, const QString& chosen, const QByteArray& converted = {});
    // "压缩到限额" in one step: each file of `files` takes its new bytes, under the name `renamed`
    // gives it if any, and the items naming a renamed file name the new one (whose old file stays
    // for the undo). The document's own file among them is left out: the step writes it.
    void ApplyFit(const std::map<QString, QByteArray>& files, const std::map<QString, QString>& renamed);
    // Removes frame `frame`'s audio item (its file stays); false when it has none.
    bool ClearAudio(int frame);
    // "更改" of the global group: root-layout takes the size and the look, and every item's region
    // becomes whole pixels of that size (a side in pixels keeps its text while the size stays).
    void ApplyGlobals(const GlobalProperties& globals);
    // "更改" of the element panel for the item of frame `frame` that `element` ("text", "img" or
    // "video") shows in region `region`: each side given and typed as a whole number, the look,
    // the frame's duration when it is one every reader plays (DurationFromField), a picture's fit
    // ("meet" when none). False, nothing written, when the item or its region is missing.
    bool ApplyElement(int frame, const QString& region, const char* element, const ElementProperties& props);
    // Open's conversion into the editor's form, then in the same step the global properties
    // `globals` gives (the view's fields, once they took the converted document's) written back.
    ConversionReport ConvertOpened(const std::function<GlobalProperties()>& globals);
    // "主题": the message's subject, kept as its document's title; empty when it has none.
    QString Subject() const;
    // Makes `subject` the subject in one step (an empty one removes it); nothing when it already
    // is. Throws EDocumentError, nothing changed, for a character the document's code page cannot
    // hold, which the saved document would lose.
    void SetSubject(const QString& subject);

    bool CanUndo() const { return index_ > 0; }
    bool CanRedo() const { return index_ < steps_.size(); }
    // Takes the last step back / does the next one again: the document, the media files and the
    // current frame as they were. A media file that cannot be written back throws EInOutError
    // naming it, and the files and the history stay as they were.
    void Undo();
    void Redo();
    // Steps that can be undone.
    size_t UndoSteps() const { return index_; }
    // Bytes of the files the history keeps on disk.
    qint64 KeptBytes() const { return kept_.Bytes(); }
    // FreeFrameNumber of the document, without a walk over every frame while only commands have
    // changed it.
    int FreeFrameNumber(int atLeast) const;
    // The document's text after the last step done, as the working folder holds it.
    const QString& Text() const { return text_; }
    // A child of the layout or the body, and a number for it that stays while its markup does and
    // is never given to another node: steps done, undone and redone through the frame commands
    // keep the nodes they did not change.
    using Stamped = std::pair<pugi::xml_node, quint64>;
    // The children of `parent` (the layout or the body) in their order, each with its number;
    // empty when the session cannot tell (the document changed otherwise since, or a step is open).
    std::vector<Stamped> Stamps(pugi::xml_node parent) const;

    // True while the message has changes no package holds.
    bool Modified() const { return !clean_ || *clean_ != index_; }
    // The message is now in the package at `path` (empty for the preview's, which changes nothing).
    void MarkSaved(const QString& path);

    // The package path a marker left in `folder` records, when the folder holds unsaved changes.
    static std::optional<QString> UnsavedIn(const QString& folder);

    // The bytes of the package a save would write now: the entry of the committed document and
    // one entry for every item's file, in constant time per step (kept, not counted again).
    qint64 PackageBytes() const;

signals:
    // The changed state, the history or the package changed: the title and the commands follow.
    void StateChanged();
    // Files `names` of the working folder were written or removed by a step done, undone or redone.
    void FilesChanged(const QStringList& names);

private:
    QString unpackedSubject_;  // of the received message last unpacked; empty after a package

    // One change of the text: `before` at `at` became `after`. A step's hunks apply in turn.
    struct Hunk {
        qsizetype at = 0;
        QString before, after;
        // Of a step through commands only: the children of outline span `span` from `index` on,
        // `removed` of them, gave way to `added` others; -1 for a change of the whole text.
        int span = -1;
        size_t index = 0, removed = 0, added = 0;
    };
    struct FileChange {
        KeptFiles::Handle before, after;  // none: no such file
    };
    // Items naming each file that a step added (positive) or removed (negative).
    using References = std::map<QString, int>;
    struct Step {
        QString name;
        std::vector<Hunk> text;
        std::map<QString, FileChange> files;
        References references;
        int frameBefore = -1, frameAfter = -1;
        bool typing = false;  // a typing step that may still grow
        quint32 lastKey = 0;
        Reach reach = Reach::Anything;
        quint64 outline = 0;  // the outline its hunks name children of
    };
    // The children of the layout or of the body as the text holds them: where the first begins
    // and the length of each.
    struct Span {
        pugi::xml_node node;
        qsizetype start = 0;
        std::vector<pugi::xml_node> children;
        std::vector<qsizetype> lengths;
        std::vector<std::vector<int>> numbers;  // each child's FrameNumbersOf
        std::vector<quint64> stamps;            // each child's number (Stamps)
    };

    void Push(Step step);
    // The content of the working folder's file `name`, kept on disk.
    KeptFiles::Handle KeepFile(const QString& name);
    // Writes the files of `step` as they were (`before`) or became; on failure puts back those
    // already written and throws.
    void RestoreFiles(const Step& step, bool before);
    // Takes `step` back (`back`) or does it again: its files, the document, the size and the
    // current frame; Undo and Redo move the history around it.
    void TakeStep(const Step& step, bool back);
    void LoadText(const QString& text);
    // The hunks that turn the text into the document as it is now: from the outline when the step
    // reached only through commands, else from the whole text written out again.
    std::vector<Hunk> Rewrite(Reach reach);
    // Makes the outline of the document as the text holds it; none when the document has no
    // layout or body with children.
    void Outline();
    // The outline's one body while no load has replaced it: it holds every frame, and its children
    // are read in place of a walk over every node of the document. None otherwise.
    pugi::xml_node OutlinedBody() const;
    // The outline and the text once the children of span `k` from `p` on, `gone` of them, gave
    // way to `fresh`, already in the document; the text at `at` changes, the spans after move.
    Hunk Respan(size_t k, size_t p, size_t gone, const std::vector<pugi::xml_node>& fresh, qsizetype at);
    // Takes a step through commands only back (`back`) or does it again in the document itself,
    // keeping every node it did not change; false, nothing changed, when the outline cannot.
    bool Splice(const Step& step, bool back);
    // Puts the text into the working folder.
    void WriteText() const;
    void Changed();
    // Inside an Edit: `item` is about to be removed (-1) or has just been added (+1), or its src is
    // about to change (-1) or has changed (+1).
    void Refer(pugi::xml_node item, int sign);
    void ReferAll(int sign);
    // The package size follows a document patch and the files and references of a step, taken
    // back when `undo`.
    void ApplyText(const QString& before, const QString& after);
    void ApplyStep(const Step& step, bool undo);
    // Counts the document and every item's file afresh (a new history).
    void CountPackage();
    // Bytes the entries of `name` take in the package, for every item naming it.
    qint64 EntriesOf(const QString& name) const;
    KeptFiles kept_;  // before the steps holding its files, so that it outlives them
    std::deque<Step> steps_;
    size_t index_ = 0;                 // steps done
    std::optional<size_t> clean_ = 0;  // index_ when the message was saved; none when out of reach
    QString text_;                     // the document text after the last step done
    // The layout and the body, in the order of the text, while only commands changed the
    // document since they were taken; none after any other change.
    std::optional<std::array<Span, 2>> outline_;
    std::map<int, int> numbers_;  // how many times the outline's children use each frame number
    quint64 stamped_ = 0;         // the last number Stamps gave
    quint64 outlines_ = 0;        // outlines made
    // Document.loads when the text was last taken from the document: a document loaded since,
    // behind the session's back, is written out whole.
    unsigned long long textLoads_ = 0;
    std::optional<Step> open_;  // the Edit running
    int depth_ = 0;
    quint64 pushes_ = 0;
    bool markerWritten_ = false;
    // The package a save would write, kept per step: the committed document's bytes in code page
    // 936, how many items name each file, and each named file's size.
    qint64 documentBytes_ = 0;
    qint64 mediaBytes_ = 0;
    std::map<QString, int> references_;
    std::map<QString, qint64> fileSizes_;
};

// The text from the last "." of a file's name, the dot included; empty when there is none.
QString FileExtension(const QString& path);

// Copies `from` to `to`, replacing `to` only once every byte is on disk, so a failed copy leaves
// the old file as it was. Throws EInOutError naming `from` and the reason.
void CopyMediaFile(const QString& from, const QString& to);
