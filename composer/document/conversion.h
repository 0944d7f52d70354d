#pragma once
// Messages made by other programs, brought into the editor's own form on Open: one region per item
// named by the editor's scheme, frames as `par` elements of the body, whole seconds, the editor's
// colour notation and text files in its code page.

#include <QString>
#include <QStringList>
#include <functional>
#include <pugixml.hpp>

// True when `doc` is in the editor's form: the body holds only frames (`par`), a frame only its
// items, every text, picture
// and video item has a region of its own whose id is "id", a number and one of the editor's
// suffixes, every frame lasts a whole number of seconds ("5s"), and no text is an HTML file.
bool IsInEditorForm(const pugi::xml_document& doc);

struct ConversionReport {
    bool converted = false;
    QStringList changed;  // what was rewritten beyond the editor's form, one line each
    QStringList kept;     // what stayed as it was or was dropped, one line each, naming the frame (from 0)
};

// Converts `doc`, unless it is in the editor's form already, whose media lie in `folder` (ending
// with "/"): items become the editor's text, picture and video items in the slots the canvas has,
// each with a region of its own (geometry kept, missing sides 0% and 100%); an item beyond those
// slots stays as it was. Loose media and frames inside `seq` become frames of the body; a frame's
// own usable duration stays as written, a frame without one gets the duration every program
// plays it for, in whole seconds (at least 1); a src naming a file by Content-ID, path or another
// letter case names it by its file name; the root-layout's size becomes whole pixels; standard
// colours ("#RRGGBB", names) are written as the editor writes them; whitespace between a frame's
// items goes; a text file with a byte-order mark, or valid UTF-8 beyond ASCII, is rewritten in the
// text items' code page (one that cannot be rewritten stays as it was and is reported); an HTML
// text gets a text file of its text beside it, which the item then names. `rewriting` hears of
// each file of `folder` just before it is written (again).
ConversionReport ConvertToEditorForm(pugi::xml_document& doc, const QString& folder,
                                     const std::function<void(const QString& name)>& rewriting = {});
