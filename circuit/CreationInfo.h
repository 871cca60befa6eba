// Reading a device's creation info: the parameters given when it was placed,
// as comma-separated decimal numbers ("255,100,0", "300,700", "440,100").
// The placement dialog stores its answer with a trailing ";", and older
// boards may carry blanks or other stray characters, so numbers are read
// leniently: each part gives the integer its leading digits spell.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

// LeadingInteger (platform/TextHelpers.h) of the index-th comma-separated
// part of info; 0 when info has fewer parts ("500" at index 1 -> 0).
int CreationInfoInt(std::string_view info, int index);

// The property panels a type offers in the placement dialog (one per
// parameter asked); the panels themselves are made by the dialog code.
enum class TRequestKind {
    Color,    // red, green, blue: "255,255,255"
    Timer,    // on and off milliseconds: "500,500"
    Sound,    // frequency in Hz and volume in percent: "440,100"
};

class TRequestFactory;
// Makes the panel of one kind (the placement dialog installs it; tests may
// install fakes). Null uninstalls it.
using TRequestFactoryMaker = std::function<std::shared_ptr<TRequestFactory>(TRequestKind)>;
void SetRequestFactoryMaker(TRequestFactoryMaker maker);
std::shared_ptr<TRequestFactory> MakeRequestFactory(TRequestKind kind);
