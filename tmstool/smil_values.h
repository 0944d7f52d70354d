#pragma once
// The document's values read the way a phone's SMIL player reads them.

#include <QString>
#include <optional>

namespace tmstool {

// A duration in milliseconds from the editor's "5s" or any SMIL clock value ("5000ms", "1.5s",
// "2min", "00:00:05", "0:05.5", a bare number of seconds). Empty when it is none of them.
std::optional<qint64> ParseClock(const QString& text);

// A length of a region or the root layout: a percentage of the matching side or pixels.
struct Length {
    double value = 0;
    bool percent = false;
    // In pixels against a side of `side` pixels.
    double pixels(double side) const { return percent ? value * side / 100 : value; }
    // As SMIL writes it: "25%" or "120".
    QString text() const;
};

// "25%", "120", "120px", blanks around allowed; empty when it is none of them.
std::optional<Length> ParseLength(const QString& text);

// The editor's colour text ("#" and the digits of 0x00BBGGRR, a colour name, "rgb(...)") as
// "#RRGGBB". Empty for system colours, "none", "default" and text that is no colour: there is
// nothing standard to say for them.
QString StandardColor(const QString& text);

}  // namespace tmstool
