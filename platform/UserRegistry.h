// A small per-user store of keys and values, kept as a text file in the
// user's config folder ($XDG_CONFIG_HOME/quorvex/registry): keys are paths
// with "\" between their parts ("quorvexIC\shell\open"), each key holds named
// text values ("" names the key's default value). Every operation reads the
// file, and those that change it write it anew through the atomic write.
// Failures (an unreadable or unwritable file, a missing key) return 0, -1
// or the default, never throw.
#pragma once

#include <map>
#include <string>

class TUserRegistry {
public:
    // The store at path; "" takes the default path.
    explicit TUserRegistry(std::string path = "");
    static std::string DefaultPath();
    const std::string& Path() const { return path_; }

    // 1 when the key exists afterwards (created when missing), 0 on failure.
    int RegKeyCreate(const std::string& key);
    int RegKeyExists(const std::string& key) const;
    // Removes the key with its values (not its sub keys); 1 on success.
    int RegKeyDelete(const std::string& key);
    // 1 on success; the key must exist.
    int RegWrite(const std::string& key, const std::string& name, const std::string& value);
    // The value, or def when the key or the value does not exist.
    std::string RegRead(const std::string& key, const std::string& name, const std::string& def) const;
    int RegValueDelete(const std::string& key, const std::string& name);
    // "name=value" for every value of the key, joined by separator; "" when
    // the key does not exist.
    std::string RegValuesList(const std::string& key, const std::string& separator) const;
    // The names of the key's direct sub keys, joined by separator.
    std::string RegKeysList(const std::string& key, const std::string& separator) const;

private:
    using TValues = std::map<std::string, std::string>;
    using TKeys = std::map<std::string, TValues>;
    bool load(TKeys& keys) const;
    bool save(const TKeys& keys) const;
    std::string path_;
};
