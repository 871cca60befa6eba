// What reading and writing a board body needs of scripted device types, so
// that the board file does not depend on the script engine. Every board is
// made with one (TBoardEngine::Create) and reads and writes through it; the
// script engine's is LuaScriptedTypes (script/LuaDraft.h).
#pragma once

#include "platform/TextHelpers.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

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
    // time limits of loading scripts hold per such read, and a source carried
    // several times in it builds one type, which create returns for each copy
    // (as it returns the type an earlier read built, while that type lives).
    virtual void beginRead() = 0;
    // Called when such a read has ended, whether it succeeded or not.
    virtual void endRead() {}
    // Whether an IC body read through these types keeps its carried board
    // unbuilt (TICDescription::deferredBoard), so that no carried script is
    // loaded.
    virtual bool defersCarriedBoards() const { return false; }

    // Why the read in progress refused a carried script or the whole board,
    // in words for the user's notice ("a script is precompiled Lua", "script
    // 'x' is too large"); "" when nothing was refused for a reason worth
    // telling. The first reason of a read is kept; the board reader forgets
    // it when a read begins that is not part of another.
    const std::string& refusal() const { return refusal_; }
    void refuse(const std::string& why)
    {
        if (refusal_.empty()) refusal_ = why;
    }
    void forgetRefusal() { refusal_.clear(); }

    // How a refusal names a script: its first line, at most 40 characters of
    // it, in quotes.
    static std::string scriptLabel(const std::string& source)
    {
        const std::string_view line = std::string_view(source).substr(0, source.find_first_of("\r\n"));
        const std::string_view shown = Utf8Prefix(line, 40);
        return "'" + std::string(shown) + (shown.size() < line.size() ? "...'" : "'");
    }

private:
    std::string refusal_;
};

// For boards that never run scripts: a carried script builds no type ("Can't
// read lua postscript", its source is only kept) and no type is written as a
// script.
TScriptedTypes& NoScriptedTypes();
