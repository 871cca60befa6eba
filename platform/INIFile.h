// INI files: groups of keys held in memory, names compared without regard to
// case, read whole and written back whole and sorted. Used by the settings
// file of the main program and by the updater (which reads the proxy group).
// The file holds one byte per character (Latin-1).
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

class TINIFile;
class TINIGroup;
class TINIKey;
using TINIFilePtr = std::shared_ptr<TINIFile>;
using TINIGroupPtr = std::shared_ptr<TINIGroup>;
using TINIKeyPtr = std::shared_ptr<TINIKey>;

class TINIKey : public std::enable_shared_from_this<TINIKey> {
public:
    static TINIKeyPtr _create(const std::string& name, const TINIGroupPtr& group);
    virtual ~TINIKey() = default;

    std::string GetName() const { return keyName; }
    void setName(const std::string& name);
    std::string getValue() const { return value; }
    void SetValue(const std::string& v) { value = v; }
    void remove();
    TINIKeyPtr CopyTo(const TINIGroupPtr& group);

    std::string keyName;
    std::string value;
    std::weak_ptr<TINIGroup> iniGroup;
};

class TINIGroup : public std::enable_shared_from_this<TINIGroup> {
public:
    static TINIGroupPtr _create(const std::string& name, const TINIFilePtr& file);
    virtual ~TINIGroup() = default;

    TINIKeyPtr AddKey(const std::string& name, const std::string& value);
    void _regKey(const TINIKeyPtr& key);
    void _remKey(const TINIKeyPtr& key);
    int _renKey(const TINIKeyPtr& key, const std::string& newName);
    TINIKeyPtr getKey(const std::string& name, const std::string& def = "", bool create = false);
    bool keyExist(const std::string& name) const;
    void remove();
    void RemoveKey(const std::string& name);
    std::string GetName() const { return Name; }
    void setName(const std::string& name);
    void Clear() { keyName.clear(); }
    void AddKeys(const TINIGroupPtr& other);
    std::vector<TINIKeyPtr> getKeyList() const;

    std::string Name;
    std::map<std::string, TINIKeyPtr> keyName;   // by lower-cased name
    std::weak_ptr<TINIFile> iniFile;
};

class TINIFile : public std::enable_shared_from_this<TINIFile> {
public:
    static TINIFilePtr Create(const std::string& fileName);
    static TINIFilePtr Load(const std::string& fileName);
    virtual ~TINIFile() = default;

    int ReadIn();
    void Clear() { groupName.clear(); }
    // Writes the file through the atomic write; 1 on success, 0 when it
    // cannot be written (the old file then stays as it was). Every line
    // written reads back as the same group or key: a key name that would read
    // as a group header or a comment ("[x]", "#x") goes behind a tab, and a
    // group or key whose name no line can carry (an empty group name, a line
    // break or a character beyond Latin-1; in a key name also "=" or blanks
    // at either end) is left out with a log line.
    int Save(bool blankLines);
    std::string GetFilename() const { return fileName; }
    void setFilename(const std::string& name) { fileName = name; }
    TINIGroupPtr addGroup(const std::string& name);
    void _regGroup(const TINIGroupPtr& group);
    void _remGroup(const TINIGroupPtr& group);
    int _renGroup(const TINIGroupPtr& group, const std::string& newName);
    TINIGroupPtr getGroup(const std::string& name, bool create = false);
    bool groupExist(const std::string& name) const;
    void removeGroup(const std::string& name);
    std::vector<TINIGroupPtr> getGroupList() const;

    // The file's permission bits on save (for example 0600 for a file that
    // holds a secret); -1 keeps those of the existing file.
    int fileMode = -1;

    std::string fileName;
    std::map<std::string, TINIGroupPtr> groupName;   // by lower-cased name
};

// The lower-cased form under which names are compared.
std::string INILowerName(const std::string& name);
