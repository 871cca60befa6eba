// The tool hints: a short text in the bottom-left corner of the board area
// that tells what a click would do in the current edit mode at the mouse
// position. The box flashes twice towards blue in the first second after
// the text changed. The application owns one (TApp::hints); getHintText,
// drawHint, getHintSize and drawHintPopup of TApp come here.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TBoardEngine;
class TSettings;

class THints {
public:
    // settings: whether hints show and flash (toolHintOn,
    // toolHintBlinkingOn); it outlives the hints.
    explicit THints(const TSettings& settings) : settings_(settings) {}

    // The hint key for a board's mode and state ("" for none).
    static std::string Key(const TBoardEngine& b);
    // The hint lines for a board's mode and state: the key localised and
    // split at "~n"; one empty line when there is none.
    static std::vector<std::string> Lines(const TBoardEngine& b);
    // The box colour t milliseconds after the hint text changed (white after
    // the first second): it flashes twice towards blue.
    static void BlinkColor(int64_t t, int& r, int& g, int& b);
    // The lines re-broken at blanks so that each stays within limit pixels
    // as width measures them, when the widest does not (a word wider than
    // the limit keeps a line of its own).
    static std::vector<std::string> WrapLines(const std::vector<std::string>& lines, int limit,
                                              const std::function<int(const std::string&)>& width);
    // The box size the lines need in an area maxWidth wide (current graphics).
    static void Size(const std::vector<std::string>& lines, int maxWidth, int& width, int& height);
    // Draws the hint box at the bottom-left corner of the area when hints
    // are on (or always: a status the user must see) and the first line is
    // not empty; since = the time the text last changed (-1: no flashing).
    void Draw(const std::vector<std::string>& lines, int x, int y, int w, int h, int64_t since,
              bool always = false) const;
    // The pop-in rectangle that shrinks onto the box in the first 200 ms
    // after start.
    static void DrawPopup(const std::vector<std::string>& lines, int x, int y, int w, int h, int64_t start, int64_t now);
    // A frame's hint: the text and the time it last changed are kept, and
    // the box is drawn unless the text is blank.
    void Show(const std::vector<std::string>& lines, int x, int y, int w, int h, int64_t now, bool always = false);

    // The lines of the last frame, their text (each line followed by a line
    // break) and the time that text last changed.
    std::vector<std::string> lastLines;
    std::string last;
    int64_t lastChange = 0;

private:
    const TSettings& settings_;
};
