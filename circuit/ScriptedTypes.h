// What reading and writing a board body needs of scripted device types, so
// that the board file does not depend on the script engine. Every board is
// made with one (TBoardEngine::Create) and reads and writes through it; the
// script engine's is LuaScriptedTypes (script/LuaDraft.h).
#pragma once

#include <memory>
#include <optional>
#include <string>

class TDraft;
class TLuaDraft;

class TScriptedTypes {
public:
    // A type built from a source carried by a board body: the object the board
    // keeps and hands to the application (luaList, _addLua; may be null) and
    // the same type as a device type (null when the source builds no type).
    // refusal: why the whole board must be refused (a script too large or too
    // slow to load, named), else "".
    struct TBuilt {
        std::shared_ptr<TLuaDraft> script;
        std::shared_ptr<TDraft> type;
        std::string refusal = {};
    };

    virtual ~TScriptedTypes() = default;
    virtual TBuilt create(const std::string& source) = 0;
    // The source text of a scripted type; nullopt for any other type.
    virtual std::optional<std::string> sourceOf(TDraft& type) = 0;
    // Called when the reading of a body begins that is not part of another
    // read (a board, an undo snapshot, an IC's carried board on its own); the
    // time limits of loading scripts hold per such read.
    virtual void beginRead() = 0;
};

// For boards that never run scripts: a carried script builds no type ("Can't
// read lua postscript", its source is only kept) and no type is written as a
// script.
TScriptedTypes& NoScriptedTypes();
