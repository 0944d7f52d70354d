#include "composer/editing/edit_session.h"

#include "common/codepage/codepage.h"
#include "common/message/document.h"
#include "common/message/import/message_import.h"
#include "common/message/media.h"
#include "common/message/message.h"
#include "common/message/title.h"
#include "common/package/file_io.h"
#include "common/package/package_format.h"
#include "composer/UnitLibEditor.h"
#include "composer/package/package_writer.h"
#include "composer/style_values.h"
#include "composer/system_clock.h"

#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <exception>
#include <iterator>
#include <set>
#include <string>

QString EditSession::MarkerPath(const QString& folder) {
    // Beside the folder: the folder holds the message and nothing else.
    return folder.chopped(1) + QStringLiteral(".unsaved");
}

QString EditSession::HistoryFolder(const QString& folder) {
    // Beside the folder, as the marker: one per working folder, and the folder's lock guards it too.
    return folder.chopped(1) + QStringLiteral(".history/");
}

namespace {

// Bytes of a file of the working folder; none when it is missing. A file that exists but cannot
// be read throws: a step that could not put it back must not be recorded as if it could.
std::optional<QByteArray> readState(const QString& path) {
    QFile file(path);
    if (!file.exists()) return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("无法读取“%1”: %2").arg(path, file.errorString()).toStdString());
    return file.readAll();
}

// The one element child of `par` named `name`.
pugi::xml_node itemOf(pugi::xml_node par, const char* name) { return par.child(name); }

// Refuses a chosen clip whose content is no audio (or video) format the message core knows: a
// phone would get a file it cannot play. One that cannot be read is left to the copy to report.
void requireClip(const QString& chosen, mms::MediaKind kind) {
    QFile file(chosen);
    if (!file.open(QIODevice::ReadOnly)) return;
    const mms::MediaInfo info = mms::SniffMedia(file.read(mms::kSniffBytes), QFileInfo(chosen).fileName(), false);
    if (kind == mms::MediaKind::Video ? mms::IsPlayableVideo(info.type) : mms::IsPlayableAudio(info.type)) return;
    const QString name = QFileInfo(chosen).fileName();
    throw EInOutError((kind == mms::MediaKind::Video ? QStringLiteral("不是视频文件: %1")
                                                     : QStringLiteral("不是音频文件: %1"))
                          .arg(name)
                          .toStdString());
}

// The chosen clip into the working folder at `to`: its conversion when there is one, else a copy.
void placeClip(const QString& chosen, const QByteArray& converted, const QString& to) {
    if (converted.isEmpty())
        CopyMediaFile(chosen, to);
    else
        WriteBytesFile(converted, to);
}

pugi::xml_node firstElement(pugi::xml_node par) {
    for (pugi::xml_node child : par.children())
        if (child.type() == pugi::node_element) return child;
    return {};
}

// Where the text of `node` begins in the text of `doc`.
qsizetype textOffset(const SmilDocument& doc, pugi::xml_node node) {
    const pugi::xml_node parent = node.parent();
    if (parent.type() == pugi::node_document) {
        // The whitespace between top-level nodes as SerializeDocument puts it.
        qsizetype at = 0;
        size_t i = 0;
        for (pugi::xml_node top : doc.children()) {
            if (i + 1 < doc.gaps.size()) at += qsizetype(doc.gaps[i].size());
            if (top == node) return at;
            at += NodeMarkup(top).size();
            ++i;
        }
        return -1;
    }
    // The parent's start tag is its text without its children and its end tag.
    qsizetype at =
        textOffset(doc, parent) + NodeMarkup(parent).size() - (QString::fromUtf8(parent.name()).size() + 3);
    for (pugi::xml_node child : parent.children()) at -= NodeMarkup(child).size();
    for (pugi::xml_node before = parent.first_child(); before != node; before = before.next_sibling())
        at += NodeMarkup(before).size();
    return at;
}

}  // namespace

QString FileExtension(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot);
}

void CopyMediaFile(const QString& from, const QString& to) {
    // The person may pick the copy itself: it is already in place, and copying it onto itself
    // must not be allowed to harm it.
    const QString same = QFileInfo(from).canonicalFilePath();
    if (!same.isEmpty() && same == QFileInfo(to).canonicalFilePath()) return;
    try {
        // A link in the working folder is never the editor's own: refused, not written through.
        struct stat st;
        if (::lstat(QFile::encodeName(to).constData(), &st) == 0 && !S_ISREG(st.st_mode))
            throw package::FileError(QStringLiteral("写入文件“%1”失败: %2")
                                         .arg(to, S_ISLNK(st.st_mode) ? QStringLiteral("这是一个符号链接")
                                                                      : QStringLiteral("不是普通文件"))
                                         .toStdString());
        package::File in = package::File::openForReading(from, package::Links::Follow);
        package::SaveFile out(to, package::Links::Follow, package::Flush::No);
        char buffer[64 * 1024];
        while (const std::size_t n = in.read(buffer, sizeof buffer)) out.write(buffer, n);
        out.commit();
    } catch (const package::FileError& e) {
        throw EInOutError(
            QStringLiteral("无法复制“%1”: %2").arg(from, QString::fromUtf8(e.what())).toStdString());
    }
}

void EditSession::Restart(bool modified) {
    steps_.clear();
    open_.reset();
    depth_ = 0;
    index_ = 0;
    clean_ = modified ? std::nullopt : std::optional<size_t>(0);
    text_ = SerializeDocument(Document);
    textLoads_ = Document.loads;
    outline_.reset();
    Size = AppliedSize(Document);
    CountPackage();
    Changed();
}

void EditSession::New(const QString& templatePath, const GlobalProperties& globals) {
    if (!QDir(Folder).exists()) QDir().mkpath(Folder);
    EmptyFolder(Folder);
    PackagePath.clear();
    CurrentFrame = -1;
    Load(templatePath, false, [&] { return globals; });
}

void EditSession::Load(const QString& path, bool changed, const std::function<GlobalProperties()>& globals) {
    try {
        LoadDocument(Document, path);
    } catch (const EDocumentError&) {
        // The document is empty now, and so is the working folder's.
        Restart();
        WriteText();
        throw;
    }
    const GlobalProperties applied = globals();
    WriteGlobals(Document, applied);
    CurrentFrame = SelectFrames(Document).empty() ? -1 : 0;
    Restart(changed);
    WriteText();
}

void EditSession::Edit(const QString& name, Reach reach, const std::function<void()>& change) {
    if (depth_ > 0) {
        if (reach == Reach::Anything) open_->reach = Reach::Anything;
        change();
        return;
    }
    if (Document.loads != textLoads_) reach = Reach::Anything;
    // Taken before the change: the outline says where the children stood.
    if (reach == Reach::CommandsOnly && !outline_) Outline();
    Step step;
    step.name = name;
    step.frameBefore = CurrentFrame;
    step.reach = reach;
    open_ = std::move(step);
    depth_ = 1;
    // Whatever the change did before it failed is a step too, so that it can be taken back.
    auto close = [this](bool failed) {
        depth_ = 0;
        Step done = std::move(*open_);
        open_.reset();
        for (auto& [file, change] : done.files) change.after = KeepFile(file);
        done.frameAfter = CurrentFrame;
        const bool filesChanged = std::any_of(done.files.begin(), done.files.end(), [](const auto& f) {
            return f.second.before != f.second.after;
        });
        for (auto it = done.references.begin(); it != done.references.end();)
            it = it->second == 0 ? done.references.erase(it) : std::next(it);
        done.text = Rewrite(done.reach);
        done.outline = outlines_;
        if (done.text.empty() && !filesChanged) return;
        // The text reaches the folder before the marker can say there is work to recover.
        std::exception_ptr unwritten;
        if (!done.text.empty()) {
            try {
                WriteText();
            } catch (...) {
                unwritten = std::current_exception();
            }
        }
        QStringList written;
        for (const auto& [file, change] : done.files)
            if (change.before != change.after) written << file;
        for (const Hunk& hunk : done.text) ApplyText(hunk.before, hunk.after);
        ApplyStep(done, false);
        Push(std::move(done));
        if (!written.isEmpty()) emit FilesChanged(written);
        // A change that failed reports its own error.
        if (unwritten && !failed) std::rethrow_exception(unwritten);
    };
    try {
        change();
    } catch (...) {
        close(true);
        throw;
    }
    close(false);
}

std::vector<EditSession::Hunk> EditSession::Rewrite(Reach reach) {
    std::vector<Hunk> hunks;
    std::array<std::vector<pugi::xml_node>, 2> now;
    const bool outlined = reach == Reach::CommandsOnly && outline_ && [&] {
        for (size_t k = 0; k < now.size(); ++k) {
            for (pugi::xml_node child : (*outline_)[k].node.children()) now[k].push_back(child);
            // "<body/>" has no place for children: the whole text is written out again.
            if (now[k].empty()) return false;
        }
        return true;
    }();
    if (outlined) {
        // Only the children between those the step left at either end are written out again.
        for (size_t k = 0; k < now.size(); ++k) {
            const Span& span = (*outline_)[k];
            const std::vector<pugi::xml_node>& was = span.children;
            const std::vector<pugi::xml_node>& is = now[k];
            size_t p = 0;
            while (p < was.size() && p < is.size() && was[p] == is[p]) ++p;
            size_t q = 0;
            while (q < was.size() - p && q < is.size() - p &&
                   was[was.size() - 1 - q] == is[is.size() - 1 - q])
                ++q;
            if (p == was.size() && p == is.size()) continue;
            qsizetype at = span.start;
            for (size_t i = 0; i < p; ++i) at += span.lengths[i];
            const std::vector<pugi::xml_node> fresh(is.begin() + std::ptrdiff_t(p),
                                                    is.end() - std::ptrdiff_t(q));
            hunks.push_back(Respan(k, p, was.size() - q - p, fresh, at));
        }
        Q_ASSERT_X(text_ == SerializeDocument(Document), "EditSession::Rewrite",
                   "a step that reached only through commands changed more than their children");
        return hunks;
    }
    outline_.reset();
    textLoads_ = Document.loads;
    const QString after = SerializeDocument(Document);
    if (after == text_) return hunks;
    // Only what lies between the shared start and end is kept; never half a surrogate pair, so
    // that the kept parts measure as the whole text does.
    const qsizetype n = std::min(text_.size(), after.size());
    qsizetype p = 0;
    while (p < n && text_[p] == after[p]) ++p;
    if (p > 0 && text_[p - 1].isHighSurrogate()) --p;
    qsizetype s = 0;
    while (s < n - p && text_[text_.size() - 1 - s] == after[after.size() - 1 - s]) ++s;
    if (s > 0 && text_[text_.size() - s].isLowSurrogate()) --s;
    hunks.push_back({p, text_.mid(p, text_.size() - p - s), after.mid(p, after.size() - p - s)});
    text_ = after;
    return hunks;
}

void EditSession::Outline() {
    outline_.reset();
    numbers_.clear();
    // The layout and the body the commands change, where FreeFrameNumber looks for them; a
    // document with more of either is written out whole.
    const pugi::xpath_node_set layouts = Document.select_nodes("//head/layout");
    const pugi::xpath_node_set bodies = Document.select_nodes("//body");
    if (layouts.size() != 1 || bodies.size() != 1) return;
    std::array<Span, 2> spans;
    spans[0].node = layouts.first().node();
    spans[1].node = bodies.first().node();
    const pugi::xml_node root = Document.document_element();
    if (spans[0].node.parent().parent() != root || spans[1].node.parent() != root) return;
    qsizetype end = 0;
    for (Span& span : spans) {
        if (!span.node.first_child()) return;
        span.start = textOffset(Document, span.node.first_child());
        // In the order of the text, neither inside the other.
        if (span.start < end) return;
        end = span.start;
        for (pugi::xml_node child : span.node.children()) {
            span.children.push_back(child);
            span.stamps.push_back(++stamped_);
            span.lengths.push_back(NodeMarkup(child).size());
            end += span.lengths.back();
            span.numbers.emplace_back();
            FrameNumbersOf(child, span.numbers.back());
        }
    }
    if (end > text_.size()) return;
    ++outlines_;
    for (const Span& span : spans)
        for (const std::vector<int>& numbers : span.numbers)
            for (int number : numbers) ++numbers_[number];
    outline_ = std::move(spans);
}

EditSession::Hunk EditSession::Respan(size_t k, size_t p, size_t gone,
                                      const std::vector<pugi::xml_node>& fresh, qsizetype at) {
    Span& span = (*outline_)[k];
    Hunk hunk;
    hunk.at = at;
    hunk.span = int(k);
    hunk.index = p;
    hunk.removed = gone;
    hunk.added = fresh.size();
    qsizetype removed = 0;
    for (size_t i = p; i < p + gone; ++i) {
        removed += span.lengths[i];
        for (int number : span.numbers[i])
            if (--numbers_[number] == 0) numbers_.erase(number);
    }
    std::vector<qsizetype> lengths;
    std::vector<quint64> stamps;
    std::vector<std::vector<int>> numbers(fresh.size());
    for (size_t i = 0; i < fresh.size(); ++i) {
        const QString markup = NodeMarkup(fresh[i]);
        lengths.push_back(markup.size());
        hunk.after += markup;
        FrameNumbersOf(fresh[i], numbers[i]);
        for (int number : numbers[i]) ++numbers_[number];
        stamps.push_back(++stamped_);
    }
    hunk.before = text_.mid(at, removed);
    text_.replace(at, removed, hunk.after);
    for (size_t j = k + 1; j < outline_->size(); ++j) (*outline_)[j].start += hunk.after.size() - removed;
    const auto from = std::ptrdiff_t(p), to = std::ptrdiff_t(p + gone);
    span.children.erase(span.children.begin() + from, span.children.begin() + to);
    span.children.insert(span.children.begin() + from, fresh.begin(), fresh.end());
    span.lengths.erase(span.lengths.begin() + from, span.lengths.begin() + to);
    span.lengths.insert(span.lengths.begin() + from, lengths.begin(), lengths.end());
    span.stamps.erase(span.stamps.begin() + from, span.stamps.begin() + to);
    span.stamps.insert(span.stamps.begin() + from, stamps.begin(), stamps.end());
    span.numbers.erase(span.numbers.begin() + from, span.numbers.begin() + to);
    span.numbers.insert(span.numbers.begin() + from, std::make_move_iterator(numbers.begin()),
                        std::make_move_iterator(numbers.end()));
    return hunk;
}

bool EditSession::Splice(const Step& step, bool back) {
    // Only the outline the step was made with knows its children by place: one taken again from
    // the text may hold two adjacent texts as one.
    if (step.text.empty() || step.text.front().span < 0 || !outline_ || step.outline != outlines_ ||
        Document.loads != textLoads_)
        return false;
    // Every hunk's nodes are parsed before the document changes, so that a failure changes nothing.
    std::vector<pugi::xml_document> fragments(step.text.size());
    for (size_t i = 0; i < step.text.size(); ++i) {
        const Hunk& hunk = step.text[i];
        const size_t gone = back ? hunk.added : hunk.removed;
        if (hunk.span < 0 || hunk.index + gone > (*outline_)[size_t(hunk.span)].children.size() ||
            !ParseMarkup(fragments[i], back ? hunk.before : hunk.after))
            return false;
    }
    // Back, the hunks are taken back last first.
    for (size_t n = 0; n < step.text.size(); ++n) {
        const size_t i = back ? step.text.size() - 1 - n : n;
        const Hunk& hunk = step.text[i];
        Span& span = (*outline_)[size_t(hunk.span)];
        const size_t gone = back ? hunk.added : hunk.removed;
        const pugi::xml_node next =
            hunk.index + gone < span.children.size() ? span.children[hunk.index + gone] : pugi::xml_node();
        for (size_t j = hunk.index; j < hunk.index + gone; ++j) span.node.remove_child(span.children[j]);
        std::vector<pugi::xml_node> fresh;
        for (pugi::xml_node node : fragments[i].children())
            fresh.push_back(next ? span.node.insert_copy_before(node, next) : span.node.append_copy(node));
        const Hunk done = Respan(size_t(hunk.span), hunk.index, gone, fresh, hunk.at);
        ApplyText(done.before, done.after);
    }
    Q_ASSERT_X(text_ == SerializeDocument(Document), "EditSession::Splice",
               "a step taken in the document left another text than its hunks");
    return true;
}

std::vector<EditSession::Stamped> EditSession::Stamps(pugi::xml_node parent) const {
    std::vector<Stamped> out;
    if (!outline_ || open_ || Document.loads != textLoads_) return out;
    for (const Span& span : *outline_)
        if (span.node == parent) {
            out.reserve(span.children.size());
            for (size_t i = 0; i < span.children.size(); ++i)
                out.emplace_back(span.children[i], span.stamps[i]);
        }
    return out;
}

int EditSession::FreeFrameNumber(int atLeast) const {
    // The outline answers while the document still has the children it holds: a step open
    // through commands only has not changed them yet.
    const bool outlined = outline_ && Document.loads == textLoads_ &&
                          (!open_ || open_->reach == Reach::CommandsOnly) &&
                          std::all_of(outline_->begin(), outline_->end(), [](const Span& span) {
                              auto child = span.children.begin();
                              for (pugi::xml_node now : span.node.children())
                                  if (child == span.children.end() || *child++ != now) return false;
                              return child == span.children.end();
                          });
    if (!outlined) return ::FreeFrameNumber(Document, atLeast);
    int number = atLeast;
    for (auto it = numbers_.lower_bound(atLeast); it != numbers_.end() && it->first == number; ++it) ++number;
    Q_ASSERT(number == ::FreeFrameNumber(Document, atLeast));
    return number;
}

void EditSession::WriteText() const {
    if (!Folder.isEmpty()) WriteDocumentFile(text_, Folder);
}

void EditSession::Keep(const QString& name) {
    if (!open_ || open_->files.count(name)) return;
    open_->files[name].before = KeepFile(name);
}

KeptFiles::Handle EditSession::KeepFile(const QString& name) {
    if (kept_.Folder() != HistoryFolder(Folder)) kept_.SetFolder(HistoryFolder(Folder));
    return kept_.Keep(Folder + name);
}

void EditSession::Push(Step step) {
    // What was undone is gone for good once something new is done.
    steps_.erase(steps_.begin() + static_cast<std::ptrdiff_t>(index_), steps_.end());
    if (clean_ && *clean_ > index_) clean_.reset();
    steps_.push_back(std::move(step));
    ++index_;
    ++pushes_;
    // The oldest steps go, never the one just done; their files go with them, and the working
    // folder is not touched.
    while (index_ > 1 && (steps_.size() > size_t(kHistoryLimit) || kept_.Bytes() > KeptLimit)) {
        steps_.pop_front();
        --index_;
        if (clean_) {
            if (*clean_ == 0)
                clean_.reset();
            else
                --*clean_;
        }
    }
    Changed();
}

UnpackResult EditSession::Unpack(const QString& path, bool received) {
    UnpackResult result;
    unpackedSubject_.clear();
    try {
        if (!received) return UnpackPackage(path, Folder);
        const message_import::ImportedMessage imported = message_import::ImportMessage(path);
        unpackedSubject_ = imported.subject;
        if (!imported) {
            result.error = QStringLiteral("无法读取收到的彩信: ") + imported.error;
            return result;
        }
        for (const message_import::ImportedFile& f : imported.files) result.files << f.name;
        EmptyFolder(Folder);
        message_import::WriteFiles(imported, Folder);
    } catch (const std::exception& e) {
        result.error =
            (received ? QString() : QStringLiteral("Tms文件格式错误:")) + QString::fromUtf8(e.what());
    }
    return result;
}

QString EditSession::DocumentFile(const QStringList& unpacked) {
    // A package that could not be read at all left the folder as it was: its files by name.
    const mms::MessageSource files = mms::MessageSource::folder(Folder, unpacked);
    const int entry = mms::DocumentEntry(files.names());
    if (entry >= 0) return files.names()[entry];
    // Texts and pictures without a document, as phones send them: a presentation is made of them.
    // It is the editor's own document from the start: in its form, its texts in its code page.
    const QByteArray made = mms::MakePresentation(files);
    SmilDocument doc;
    LoadDocumentText(doc, QString::fromUtf8(made), Folder + QLatin1String(kDocumentFile));
    ConvertToEditorForm(doc, Folder);
    if (!mms::Body(doc).child("par")) return {};
    // A received message's subject stays with it, as its import keeps it.
    if (!unpackedSubject_.isEmpty()) mms::SetDocumentTitle(doc, unpackedSubject_);
    WriteDocumentFile(SerializeDocument(doc), Folder);
    return QLatin1String(kDocumentFile);
}

std::uint64_t EditSession::Save(const QString& path, bool saved) {
    // The document as the session holds it, whether or not its last step reached the folder.
    SealTyping();
    WriteText();
    const std::uint64_t size = WriteMessagePackage(Document, Folder, path);
    if (saved) MarkSaved(path);
    return size;
}

pugi::xml_node EditSession::OutlinedBody() const {
    if (outline_ && Document.loads == textLoads_ &&
        (*outline_)[1].node.parent() == Document.document_element())
        return (*outline_)[1].node;
    return {};
}

int EditSession::Frames() const {
    if (const pugi::xml_node body = OutlinedBody()) {
        const auto pars = body.children("par");
        const int frames = int(std::distance(pars.begin(), pars.end()));
        Q_ASSERT(frames == int(SelectFrames(Document).size()));
        return frames;
    }
    return int(SelectFrames(Document).size());
}

pugi::xpath_node_set EditSession::FrameNodes() const {
    const pugi::xml_node body = OutlinedBody();
    if (!body) return SelectFrames(Document);
    std::vector<pugi::xpath_node> frames;
    for (pugi::xml_node par : body.children("par")) frames.emplace_back(par);
    Q_ASSERT(frames.size() == SelectFrames(Document).size());
    return pugi::xpath_node_set(frames.data(), frames.data() + frames.size(),
                                pugi::xpath_node_set::type_sorted);
}

int EditSession::AddFrame(const FrameLayout& layout, const QString& dur, int at, const StartingMedia& media) {
    const int frames = Frames();
    at = at < 0 ? frames : std::min(at, frames);
    // The frame count (the new frame counted) names the frame unless a frame already uses it.
    const int number = FreeFrameNumber(frames + 1);
    Edit(at < frames ? QStringLiteral("插入帧") : QStringLiteral("追加帧"), Reach::CommandsOnly, [&] {
        // A file of a deleted frame may lie under the new frame's names: undo brings it back.
        const QString prefix = QStringLiteral("id") + QString::number(number);
        for (const LayoutArea& area : layout.areas) {
            const QLatin1String kind(area.kind);
            if (kind == QLatin1String("text"))
                Keep(prefix + QLatin1String(area.suffix) + QStringLiteral(".txt"));
            if (kind == QLatin1String("img"))
                Keep(prefix + QLatin1String(area.suffix) + QStringLiteral(".jpg"));
        }
        pugi::xml_node par;
        std::exception_ptr failed;
        try {
            par = ::AddFrame(Document, layout, dur, at < frames ? at : -1, number, media);
        } catch (...) {
            // What it made of the frame before it failed is current, as a whole frame is.
            failed = std::current_exception();
            if (Frames() > frames) par = GetParNode(Document, at);
        }
        if (par) {
            for (pugi::xml_node item : par.children()) Refer(item, +1);
            CurrentFrame = at;
        }
        if (failed) std::rethrow_exception(failed);
    });
    return at;
}

void EditSession::DeleteFrame(int index) {
    const int frames = Frames();
    pugi::xml_node par = GetParNode(Document, index);
    if (!par) return;
    Edit(QStringLiteral("删除帧"), Reach::CommandsOnly, [&] {
        for (pugi::xml_node item : par.children()) {
            Refer(item, -1);
            // The audio item names no region.
            const pugi::xml_attribute rid = item.attribute("region");
            if (!rid) continue;
            pugi::xml_node region = FindRegion(Document, QString::fromUtf8(rid.value()));
            if (region) region.parent().remove_child(region);
        }
        par.parent().remove_child(par);
        CurrentFrame = std::min(index, frames - 2);
    });
}

bool EditSession::MoveFrame(int a, int b) {
    pugi::xml_node A = GetParNode(Document, a), B = GetParNode(Document, b);
    if (!A || !B) return false;
    Edit(QStringLiteral("移动帧"), Reach::CommandsOnly, [&] {
        // Copies take each other's place, so the whitespace between frames stays where it was.
        pugi::xml_node body = A.parent();
        body.insert_copy_before(B, A);
        body.insert_copy_before(A, B);
        body.remove_child(A);
        body.remove_child(B);
        if (CurrentFrame == a || CurrentFrame == b) CurrentFrame = CurrentFrame == a ? b : a;
    });
    return true;
}

void EditSession::TypeText(const QString& name, const QString& text) {
    const QByteArray bytes = codepage::encodeText(text);
    const std::optional<QByteArray> now = readState(Folder + name);
    if (now && *now == bytes) return;
    const quint32 tick = GetTickCount();
    if (index_ == steps_.size() && index_ > 0 && !open_) {
        Step& top = steps_.back();
        if (top.typing && top.files.size() == 1 && top.files.count(name) &&
            tick - top.lastKey <= kTypingPause && top.frameAfter == CurrentFrame) {
            WriteBytesFile(bytes, Folder + name);
            top.files[name].after = kept_.KeepBytes(bytes);
            top.lastKey = tick;
            // The step grew: so did the package.
            Step grown;
            grown.files[name];
            ApplyStep(grown, false);
            emit FilesChanged({name});
            emit StateChanged();
            return;
        }
    }
    const quint64 pushed = pushes_;
    Edit(QStringLiteral("输入文字"), Reach::CommandsOnly, [&] {
        Keep(name);
        WriteBytesFile(bytes, Folder + name);
    });
    if (pushes_ != pushed) {
        steps_.back().typing = true;
        steps_.back().lastKey = tick;
    }
}

void EditSession::SealTyping() {
    if (!steps_.empty()) steps_.back().typing = false;
}

void EditSession::WriteMedia(const QString& name, const QByteArray& bytes) {
    Edit(QStringLiteral("替换图片"), Reach::CommandsOnly, [&] {
        Keep(name);
        WriteBytesFile(bytes, Folder + name);
    });
}

QString EditSession::ChooseVideo(int frame, const QString& region, const QString& chosen,
                                 const QByteArray& converted) {
    const pugi::xml_node video = itemOf(GetParNode(Document, frame), "video");
    if (!video) throw EDocumentError("当前帧没有视频");
    requireClip(chosen, mms::MediaKind::Video);
    const QString name = region + (converted.isEmpty() ? FileExtension(chosen) : QStringLiteral(".3gp"));
    Edit(QStringLiteral("选择视频"), [&] {
        Keep(name);
        // Before the document changes: a failed copy must not leave a src naming a missing file.
        placeClip(chosen, converted, Folder + name);
        Refer(video, -1);
        SetAttrText(video, "src", name);
        Refer(video, +1);
    });
    return name;
}

QString EditSession::ChooseAudio(int frame, const QString& chosen, const QByteArray& converted) {
    pugi::xml_node par = GetParNode(Document, frame);
    if (!par) throw EDocumentError("没有当前帧");
    requireClip(chosen, mms::MediaKind::Audio);
    // Named after the frame's first item, the audio item having no region of its own.
    const QString name = GetAttrText(firstElement(par), "region") + QStringLiteral("_audio") +
                         (converted.isEmpty() ? FileExtension(chosen) : QStringLiteral(".amr"));
    Edit(QStringLiteral("选择音频"), [&] {
        Keep(name);
        placeClip(chosen, converted, Folder + name);
        // A frame holds one audio item: made on the first insert, reused after.
        pugi::xml_node audio = itemOf(par, "audio");
        if (!audio) {
            AddMediaItem(Document, par, QString(), QStringLiteral("audio"), StartingMedia{Folder, {}, {}});
            audio = itemOf(par, "audio");
        }
        Refer(audio, -1);
        SetAttrText(audio, "src", name);
        Refer(audio, +1);
    });
    return name;
}

void EditSession::ApplyFit(const std::map<QString, QByteArray>& files,
                           const std::map<QString, QString>& renamed) {
    Edit(QStringLiteral("压缩到限额"), renamed.empty() ? Reach::CommandsOnly : Reach::Anything, [&] {
        for (const auto& [name, bytes] : files) {
            if (name == QLatin1String(kDocumentFile)) continue;
            const auto to = renamed.find(name);
            const QString target = to == renamed.end() ? name : to->second;
            Keep(target);
            WriteBytesFile(bytes, Folder + target);
        }
        if (renamed.empty()) return;
        for (const pugi::xpath_node& par : SelectFrames(Document))
            for (pugi::xml_node item : par.node().children()) {
                const auto to = renamed.find(GetAttrText(item, "src"));
                if (to == renamed.end()) continue;
                Refer(item, -1);
                SetAttrText(item, "src", to->second);
                Refer(item, +1);
            }
    });
}

bool EditSession::ClearAudio(int frame) {
    pugi::xml_node par = GetParNode(Document, frame);
    const pugi::xml_node audio = itemOf(par, "audio");
    if (!audio) return false;
    Edit(QStringLiteral("清除音频"), [&] {
        Refer(audio, -1);
        par.remove_child(audio);
    });
    return true;
}

void EditSession::ApplyGlobals(const GlobalProperties& globals) {
    const bool sizeKept = globals.size == Size;
    Edit(QStringLiteral("更改全局属性"), [&] {
        WriteGlobals(Document, globals);
        Size = globals.size;
        for (const pugi::xpath_node& frame : SelectFrames(Document))
            for (pugi::xml_node item : frame.node().children()) {
                // The audio item has no region; whitespace between items is no item.
                if (item.type() != pugi::node_element || QLatin1String(item.name()) == QLatin1String("audio"))
                    continue;
                if (const pugi::xml_attribute rid = item.attribute("region"))
                    RegionToPixels(FindRegion(Document, QString::fromUtf8(rid.value())), Size, sizeKept);
            }
    });
}

bool EditSession::ApplyElement(int frame, const QString& region, const char* element,
                               const ElementProperties& props) {
    const pugi::xml_node par = GetParNode(Document, frame);
    if (!par) return false;
    // The id travels as an XPath variable, never inside the expression.
    pugi::xpath_variable_set vars;
    vars.set("id", region.toUtf8().constData());
    const pugi::xpath_query query((std::string(element) + "[@region=$id]").c_str(), &vars);
    const pugi::xml_node item = par.select_node(query).node();
    pugi::xml_node place = FindRegion(Document, GetAttrText(item, "region"));
    // A document made elsewhere may name a region it lacks: there is nothing to write to.
    if (!item || !place) return false;
    Edit(QStringLiteral("更改元素属性"), [&] {
        static const char* const names[] = {"left", "top", "width", "height"};
        for (size_t i = 0; i < props.sides.size(); ++i)
            if (props.sides[i] && IsValidValue(*props.sides[i], 1))
                SetAttrText(place, names[i], *props.sides[i] + u'%');
        WriteLook(place, props.look);
        if (const QString dur = DurationFromField(props.duration); !dur.isEmpty())
            SetAttrText(par, "dur", dur);
        if (QLatin1String(element) == QLatin1String("img"))
            SetAttrText(place, "fit", props.fit.isEmpty() ? QStringLiteral("meet") : props.fit);
    });
    return true;
}

ConversionReport EditSession::ConvertOpened(const std::function<GlobalProperties()>& globals) {
    ConversionReport report;
    Edit(QStringLiteral("转换格式"), [&] {
        // The conversion may name other files: every item is counted again.
        ReferAll(-1);
        // Every file it writes again is kept first, so that the step takes it back.
        report = ConvertToEditorForm(Document, Folder, [this](const QString& name) { Keep(name); });
        ReferAll(+1);
        if (globals) {
            const GlobalProperties applied = globals();
            WriteGlobals(Document, applied);
            Size = applied.size;
        }
    });
    return report;
}

QString EditSession::Subject() const { return mms::DocumentTitle(Document); }

void EditSession::SetSubject(const QString& subject) {
    if (subject == Subject()) return;
    for (const char32_t c : subject.toUcs4())
        if (const QString one = QString::fromUcs4(&c, 1); !codepage::isRepresentable(one))
            throw EDocumentError(QStringLiteral("主题中的“%1”无法保存在彩信中").arg(one).toStdString());
    Edit(QStringLiteral("更改主题"), [&] { mms::SetDocumentTitle(Document, subject); });
}

void EditSession::RestoreFiles(const Step& step, bool before) {
    std::vector<const std::pair<const QString, FileChange>*> written;
    try {
        for (const auto& file : step.files) {
            KeptFiles::Restore(before ? file.second.before : file.second.after, Folder + file.first);
            written.push_back(&file);
        }
    } catch (const std::exception& e) {
        // Put back what was already written, so that the folder matches the history again.
        for (const auto* file : written) {
            try {
                KeptFiles::Restore(before ? file->second.after : file->second.before, Folder + file->first);
            } catch (const std::exception&) {
            }
        }
        throw EInOutError(
            QStringLiteral("无法恢复“%1”: %2").arg(step.name, QString::fromUtf8(e.what())).toStdString());
    }
    QStringList names;
    for (const auto& file : step.files) names << file.first;
    if (!names.isEmpty()) emit FilesChanged(names);
}

void EditSession::LoadText(const QString& text) {
    outline_.reset();
    LoadDocumentText(Document, text, Folder + QLatin1String(kDocumentFile));
    textLoads_ = Document.loads;
}

void EditSession::Undo() {
    if (!CanUndo()) return;
    SealTyping();
    const bool text = !steps_[index_ - 1].text.empty();
    TakeStep(steps_[index_ - 1], true);
    --index_;
    Changed();
    // The step is taken back whether or not its text reaches the folder.
    if (text) WriteText();
}

void EditSession::Redo() {
    if (!CanRedo()) return;
    const bool text = !steps_[index_].text.empty();
    TakeStep(steps_[index_], false);
    ++index_;
    Changed();
    if (text) WriteText();
}

void EditSession::TakeStep(const Step& step, bool back) {
    RestoreFiles(step, back);
    if (!step.text.empty()) {
        // A step through commands only changes the document in place; any other is read anew.
        if (!Splice(step, back)) {
            // Back, the hunks are taken back last first.
            for (size_t i = 0; i < step.text.size(); ++i) {
                const Hunk& hunk = step.text[back ? step.text.size() - 1 - i : i];
                const QString& from = back ? hunk.after : hunk.before;
                const QString& to = back ? hunk.before : hunk.after;
                text_.replace(hunk.at, from.size(), to);
                ApplyText(from, to);
            }
            LoadText(text_);
        }
        Size = AppliedSize(Document);
    }
    ApplyStep(step, back);
    CurrentFrame = back ? step.frameBefore : step.frameAfter;
}

void EditSession::MarkSaved(const QString& path) {
    SealTyping();
    PackagePath = path;
    clean_ = index_;
    Changed();
}

std::optional<QString> EditSession::UnsavedIn(const QString& folder) {
    QFile marker(MarkerPath(folder));
    if (!marker.open(QIODevice::ReadOnly)) return std::nullopt;
    return QString::fromUtf8(marker.readAll());
}

void EditSession::Changed() {
    // The marker says, after a crash, that the working folder holds work no package has.
    const QString marker = MarkerPath(Folder);
    if (!Folder.isEmpty()) {
        if (Modified()) {
            if (!markerWritten_ || !QFile::exists(marker)) {
                try {
                    WriteBytesFile(PackagePath.toUtf8(), marker);
                    markerWritten_ = true;
                } catch (const std::exception&) {
                    // No marker only costs the offer to recover; the edit itself stands.
                }
            }
        } else {
            QFile::remove(marker);
            markerWritten_ = false;
        }
    }
    emit StateChanged();
}

void EditSession::Refer(pugi::xml_node item, int sign) {
    // Only a named file becomes an entry; an item without one fails the save with its own message.
    if (!open_ || item.type() != pugi::node_element) return;
    const QString src = GetAttrText(item, "src");
    if (!src.isEmpty()) open_->references[src] += sign;
}

void EditSession::ReferAll(int sign) {
    for (const pugi::xpath_node& par : SelectFrames(Document))
        for (pugi::xml_node item : par.node().children()) Refer(item, sign);
}

qint64 EditSession::EntriesOf(const QString& name) const {
    const auto count = references_.find(name);
    if (count == references_.end()) return 0;
    const auto size = fileSizes_.find(name);
    const qint64 bytes = size == fileSizes_.end() ? 0 : size->second;
    return count->second *
           qint64(package::entrySize(std::size_t(codepage::toAnsi(name).size()), std::size_t(bytes)));
}

void EditSession::ApplyText(const QString& before, const QString& after) {
    // Code page 936 is one character at a time, so a part of the text measures on its own.
    documentBytes_ += codepage::toAnsi(after).size() - codepage::toAnsi(before).size();
}

void EditSession::ApplyStep(const Step& step, bool undo) {
    std::set<QString> names;
    for (const auto& file : step.files) names.insert(file.first);
    for (const auto& reference : step.references) names.insert(reference.first);
    for (const QString& name : names) mediaBytes_ -= EntriesOf(name);
    for (const auto& [name, change] : step.references) {
        int& count = references_[name];
        count += undo ? -change : change;
        if (count <= 0) references_.erase(name);
    }
    // The files are as the step left them (or found them, undone): their sizes are read again.
    for (const QString& name : names) {
        if (references_.count(name))
            fileSizes_[name] = QFileInfo(Folder + name).size();
        else
            fileSizes_.erase(name);
        mediaBytes_ += EntriesOf(name);
    }
}

void EditSession::CountPackage() {
    documentBytes_ = codepage::toAnsi(text_).size();
    references_.clear();
    fileSizes_.clear();
    mediaBytes_ = 0;
    for (const pugi::xpath_node& par : SelectFrames(Document))
        for (pugi::xml_node item : par.node().children()) {
            const QString src = item.type() == pugi::node_element ? GetAttrText(item, "src") : QString();
            if (!src.isEmpty()) ++references_[src];
        }
    for (const auto& reference : references_) {
        fileSizes_[reference.first] = QFileInfo(Folder + reference.first).size();
        mediaBytes_ += EntriesOf(reference.first);
    }
}

qint64 EditSession::PackageBytes() const {
    return qint64(package::entrySize(std::strlen(kDocumentFile), std::size_t(documentBytes_))) + mediaBytes_;
}
