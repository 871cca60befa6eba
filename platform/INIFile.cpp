#include "platform/INIFile.h"

#include "platform/DebugLog.h"
#include "platform/FileSystem.h"
#include "platform/Stream.h"
#include "platform/TextCase.h"

#include <sys/stat.h>

std::string INILowerName(const std::string& name) { return LowerCase(name); }

namespace {

// What one line of the file says.
struct TINILine {
    enum Kind { kNothing, kGroup, kKey } kind = kNothing;
    std::string name, value;
};

// The reading rules for one line (without its line end): leading blanks are
// skipped; "[" starts a group header, "#" a comment; any other line with "="
// is a key, its name trimmed of blanks and control characters, its value
// taken as it stands.
TINILine parseLine(std::string line)
{
    TINILine out;
    size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos) return out;
    line.erase(0, start);
    if (line[0] == '[') {
        size_t close = line.rfind(']');
        out.name = close == std::string::npos || close == 0 ? line.substr(1) : line.substr(1, close - 1);
        if (!out.name.empty()) out.kind = TINILine::kGroup;
        return out;
    }
    if (line[0] == '#') return out;
    size_t eq = line.find('=');
    if (eq == std::string::npos) return out;
    std::string key = line.substr(0, eq);
    size_t a = 0, b = key.size();
    while (a < b && uint8_t(key[a]) <= 32) ++a;
    while (b > a && uint8_t(key[b - 1]) <= 32) --b;
    out.kind = TINILine::kKey;
    out.name = key.substr(a, b - a);
    out.value = line.substr(eq + 1);
    return out;
}

// The line as the reader will see it after the file's encoding (Latin-1,
// line breaks and NUL turned into blanks).
TINILine parseWritten(const std::string& line)
{
    TBankStream s;
    s.WriteLine(line);
    s.Seek(0);
    return parseLine(s.ReadLine());
}

// The line that gives back exactly this group, or "" when none does.
std::string groupLine(const std::string& name)
{
    std::string line = "[" + name + "]";
    TINILine back = parseWritten(line);
    return back.kind == TINILine::kGroup && back.name == name ? line : "";
}

// The line that gives back exactly this key name, or "" when none does. A name
// that would be read as a group header or a comment ("[x]", "#x") is written
// behind a tab, which the reader skips as part of the name's trimming.
std::string keyLine(const std::string& name, const std::string& value)
{
    for (const char* lead : {"", "\t"}) {
        std::string line = lead + name + "=" + value;
        TINILine back = parseWritten(line);
        if (back.kind == TINILine::kKey && back.name == name) return line;
    }
    return "";
}

} // namespace

// ---- keys -------------------------------------------------------------------

TINIKeyPtr TINIKey::_create(const std::string& name, const TINIGroupPtr& group)
{
    auto k = std::make_shared<TINIKey>();
    k->keyName = name;
    k->iniGroup = group;
    return k;
}

void TINIKey::setName(const std::string& name)
{
    if (auto g = iniGroup.lock()) {
        g->_renKey(shared_from_this(), name);
    } else {
        keyName = name;
    }
}

void TINIKey::remove()
{
    if (auto g = iniGroup.lock()) g->_remKey(shared_from_this());
}

TINIKeyPtr TINIKey::CopyTo(const TINIGroupPtr& group)
{
    if (!group || group == iniGroup.lock()) return nullptr;
    return group->AddKey(keyName, value);
}

// ---- groups -----------------------------------------------------------------

TINIGroupPtr TINIGroup::_create(const std::string& name, const TINIFilePtr& file)
{
    auto g = std::make_shared<TINIGroup>();
    g->Name = name;
    g->iniFile = file;
    return g;
}

TINIKeyPtr TINIGroup::AddKey(const std::string& name, const std::string& value)
{
    auto it = keyName.find(INILowerName(name));
    if (it != keyName.end()) {
        it->second->value = value;
        return it->second;
    }
    auto k = TINIKey::_create(name, shared_from_this());
    k->value = value;
    _regKey(k);
    return k;
}

void TINIGroup::_regKey(const TINIKeyPtr& key)
{
    if (key) keyName[INILowerName(key->keyName)] = key;
}

void TINIGroup::_remKey(const TINIKeyPtr& key)
{
    if (!key) return;
    auto it = keyName.find(INILowerName(key->keyName));
    if (it != keyName.end() && it->second == key) keyName.erase(it);
}

int TINIGroup::_renKey(const TINIKeyPtr& key, const std::string& newName)
{
    if (!key) return 0;
    auto it = keyName.find(INILowerName(key->keyName));
    if (it == keyName.end() || it->second != key) return 0;
    keyName.erase(it);
    key->keyName = newName;
    _regKey(key);   // replaces a key that already had the new name
    return 1;
}

TINIKeyPtr TINIGroup::getKey(const std::string& name, const std::string& def, bool create)
{
    auto it = keyName.find(INILowerName(name));
    if (it != keyName.end()) return it->second;
    return create ? AddKey(name, def) : nullptr;
}

bool TINIGroup::keyExist(const std::string& name) const { return keyName.count(INILowerName(name)) != 0; }

void TINIGroup::remove()
{
    if (auto f = iniFile.lock()) f->_remGroup(shared_from_this());
}

void TINIGroup::RemoveKey(const std::string& name) { _remKey(getKey(name, "", true)); }

void TINIGroup::setName(const std::string& name)
{
    if (auto f = iniFile.lock()) {
        f->_renGroup(shared_from_this(), name);
    } else {
        Name = name;
    }
}

void TINIGroup::AddKeys(const TINIGroupPtr& other)
{
    if (!other || other.get() == this) return;
    for (const auto& k : other->getKeyList()) AddKey(k->keyName, k->value);
}

std::vector<TINIKeyPtr> TINIGroup::getKeyList() const
{
    std::vector<TINIKeyPtr> out;
    for (const auto& [lower, k] : keyName) out.push_back(k);
    return out;
}

// ---- files ------------------------------------------------------------------

TINIFilePtr TINIFile::Create(const std::string& fileName)
{
    auto f = std::make_shared<TINIFile>();
    f->fileName = fileName;
    return f;
}

TINIFilePtr TINIFile::Load(const std::string& fileName)
{
    auto f = Create(fileName);
    return f->ReadIn() ? f : nullptr;
}

int TINIFile::ReadIn()
{
    Clear();
    if (!FileExists(fileName)) return 0;
    TStreamPtr s = ReadStream(fileName);
    if (!s) return 0;
    TINIGroupPtr current;
    while (!s->Eof()) {
        TINILine line = parseLine(s->ReadLine());   // ends at LF or NUL; CR dropped
        if (line.kind == TINILine::kGroup) {
            current = addGroup(line.name);
        } else if (line.kind == TINILine::kKey && current) {
            current->AddKey(line.name, line.value);
        }
    }
    return 1;
}

int TINIFile::Save(bool blankLines)
{
    if (fileMode >= 0 && FileExists(fileName)) ::chmod(fileName.c_str(), mode_t(fileMode));
    auto f = TAtomicFile::Create(fileName);
    if (!f) return 0;
    if (fileMode >= 0) {
        if (auto* fs = dynamic_cast<TFileStream*>(&f->Stream())) ::fchmod(fs->Fd(), mode_t(fileMode));
    }
    TStream& s = f->Stream();
    // WriteLine writes Latin-1 ("?" above U+00FF) and turns CR, LF and NUL
    // into spaces, so no name or value can start a line of its own. A group or
    // key whose name no line can carry (an empty group name, a key name with
    // "=" or with blanks around it, a character beyond Latin-1) is left out
    // with a log line rather than written as something else.
    for (const auto& g : getGroupList()) {
        std::string header = groupLine(g->Name);
        if (header.empty()) {
            DebugLog("INI " + fileName + ": group '" + g->Name + "' cannot be written; left out");
            continue;
        }
        s.WriteLine(header);
        for (const auto& k : g->getKeyList()) {
            std::string line = keyLine(k->keyName, k->value);
            if (line.empty()) {
                DebugLog("INI " + fileName + ": key '" + k->keyName + "' of [" + g->Name + "] cannot be written; left out");
                continue;
            }
            s.WriteLine(line);
        }
        if (blankLines) s.WriteLine("");
    }
    if (s.WriteFailed()) return 0;
    return f->Commit() ? 1 : 0;
}

TINIGroupPtr TINIFile::addGroup(const std::string& name)
{
    auto it = groupName.find(INILowerName(name));
    if (it != groupName.end()) return it->second;
    auto g = TINIGroup::_create(name, shared_from_this());
    _regGroup(g);
    return g;
}

void TINIFile::_regGroup(const TINIGroupPtr& group)
{
    if (group) groupName[INILowerName(group->Name)] = group;
}

void TINIFile::_remGroup(const TINIGroupPtr& group)
{
    if (!group) return;
    auto it = groupName.find(INILowerName(group->Name));
    if (it != groupName.end() && it->second == group) groupName.erase(it);
}

int TINIFile::_renGroup(const TINIGroupPtr& group, const std::string& newName)
{
    if (!group) return 0;
    auto it = groupName.find(INILowerName(group->Name));
    if (it == groupName.end() || it->second != group) return 0;
    groupName.erase(it);
    group->Name = newName;
    _regGroup(group);
    return 1;
}

TINIGroupPtr TINIFile::getGroup(const std::string& name, bool create)
{
    auto it = groupName.find(INILowerName(name));
    if (it != groupName.end()) return it->second;
    return create ? addGroup(name) : nullptr;
}

bool TINIFile::groupExist(const std::string& name) const { return groupName.count(INILowerName(name)) != 0; }

void TINIFile::removeGroup(const std::string& name) { _remGroup(getGroup(name, true)); }

std::vector<TINIGroupPtr> TINIFile::getGroupList() const
{
    std::vector<TINIGroupPtr> out;
    for (const auto& [lower, g] : groupName) out.push_back(g);
    return out;
}
