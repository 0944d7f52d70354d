#pragma once
// The ten frame layouts and how a frame made from one enters the document and the working folder.

#include <QByteArray>
#include <QString>
#include <pugixml.hpp>
#include <vector>

// One area of a layout: a full-width band with its own region and media item.
struct LayoutArea {
    const char* suffix;  // region id suffix, such as "_text" or "_img1"
    const char* top;     // attribute texts, percent of the message height
    const char* height;
    int zIndex;
    const char* kind;  // media element: "text", "img" or "video"
};

// A layout, named as its palette image, with its areas in the order they are created.
struct FrameLayout {
    const char* name;
    std::vector<LayoutArea> areas;
};

// The ten layouts of the palette.
const std::vector<FrameLayout>& FrameLayouts();

// The layout named `name` (a palette image's name), or nullptr.
const FrameLayout* FindFrameLayout(const QString& name);

// The layout whose areas a frame's items match: the same media elements with the same region-id
// suffixes, in the same order (the audio item aside); nullptr when none does.
const FrameLayout* MatchFrameLayout(pugi::xml_node par);

// What new media items start with.
struct StartingMedia {
    QString folder;          // the working folder, ending with "/"
    QByteArray placeholder;  // JPEG bytes written unchanged for each new picture
    QString fit;             // fit keyword for new picture regions; empty gives "meet"
};

// What a new text item's file says until the person writes their own.
QString StartingText();

// True while every item of frame `par` holds what AddMediaItem started it with: each text its
// starting text, each picture the placeholder's bytes, each video no file. Files are read from
// `media.folder`.
bool HoldsStartingMedia(pugi::xml_node par, const StartingMedia& media);

// Appends a region with these attribute texts to "//head/layout", followed by a CR LF text node,
// and returns it. Throws EDocumentError when the document has no layout element.
pugi::xml_node AddRegion(pugi::xml_document& doc, const QString& left, const QString& top,
                         const QString& width, const QString& height, const QString& id, int zIndex);

// Writes the starting file of an item of `kind` ("text", "img", "video" or "audio", exact case)
// and appends the item to `par`; a picture's region `id` gets the fit keyword. Nothing is appended
// when the file cannot be written (EInOutError) or a picture's region is missing (EDocumentError).
void AddMediaItem(pugi::xml_document& doc, pugi::xml_node par, const QString& id, const QString& kind,
                  const StartingMedia& media);

// The smallest frame number from `atLeast` on whose ids ("id" + number + "_") nothing in the
// document uses yet, so that a new frame never takes over another frame's regions and files.
int FreeFrameNumber(const pugi::xml_document& doc, int atLeast);
// The frame numbers FreeFrameNumber counts in `child` of a layout or a body: a region's id, the
// regions and files of a par's items; appended to `numbers`.
void FrameNumbersOf(pugi::xml_node child, std::vector<int>& numbers);

// Adds a frame of `layout`: a `par` with `dur`, put before frame `before` (appended when `before`
// is -1 or names no frame), then a region and an item per area, ids "id" + `number` + suffix.
// Returns the new `par`. A document without layout or body throws EDocumentError before anything
// changes; a file that cannot be written throws EInOutError and what was added so far stays.
pugi::xml_node AddFrame(pugi::xml_document& doc, const FrameLayout& layout, const QString& dur, int before,
                        int number, const StartingMedia& media);
