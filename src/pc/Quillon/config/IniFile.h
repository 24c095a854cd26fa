// CIniFile: a configuration file as sections and keys in file order, bound to a text file.
#pragma once

#include "Quillon/config/IniNameIndex.h"
#include "framework/core/CString.h"
#include "framework/core/StdioFile.h"

#include <memory>
#include <vector>

// Names are kept trimmed and compare equal when they are equal after trimming, with only A-Z
// and a-z folded; the first match in list order is found. Failures are exceptions thrown by
// pointer: CFileException for the file, CMessageException "Key could not be created" for a key
// line before the first section. Look-ups never fail and go through an index by name, so
// loading grows linearly with the file; the lists are therefore changed only through the
// operations below, which keep the index in step. UI thread only.
class CIniFile : public CStdioFile
{
public:
    class CIniSection
    {
    public:
        class CIniKey
        {
        public:
            explicit CIniKey(CIniSection* owner) : m_pOwner(owner) {}
            CIniKey(const CIniKey&) = delete;
            CIniKey& operator=(const CIniKey&) = delete;

            CString GetName() const { return m_name; }
            CString GetValue() const { return m_value; }
            // False, and the name unchanged, when the section has a key of that name already.
            bool SetName(CString name);
            // Stores `value` as it is: not trimmed, not checked.
            void SetValue(CString value) { m_value = value; }

        private:
            friend class CIniSection; // lists the key under its name
            CString m_name;
            CString m_value;
            CIniSection* m_pOwner;
        };

        explicit CIniSection(CIniFile* owner) : m_pOwner(owner) {}
        CIniSection(const CIniSection&) = delete;
        CIniSection& operator=(const CIniSection&) = delete;

        CString GetName() const { return m_name; }
        // False, and the name unchanged, when the document has a section of that name already.
        bool SetName(CString name);
        // The key of that name; null when none.
        CIniKey* FindKey(CString name) const;
        // The key of that name, appended with an empty value when missing.
        CIniKey* AddKey(CString name);
        void RemoveAllKeys();

    private:
        friend class CIniFile; // lists the section under its name
        CIniFile* m_pOwner;
        CString m_name;
        std::vector<std::unique_ptr<CIniKey>> m_keyList;
        CIniNameIndex<CIniKey> m_keyIndex; // the listed keys

    public:
        // In the order first added.
        const std::vector<std::unique_ptr<CIniKey>>& m_keys = m_keyList;
    };
    using CIniKey = CIniSection::CIniKey;

    CIniFile() = default;
    // As Close, but errors of closing are ignored.
    ~CIniFile() override;

    // Opens `path` as text, others may read but not write, and parses it: read-only when
    // m_bReadOnly (the file must exist), else read and write, created empty when missing. A
    // failed open throws CFileException and leaves the document as it was; Parse's exceptions
    // pass on.
    virtual void Load(const wchar_t* path);
    // Writes the document as "[section]" and "key=value" lines (CR LF, 8-bit). With a path: into
    // a new file beside it, which then replaces the target in one step, so that a failure leaves
    // the old target whole; the document's own file is not touched. With null: over the
    // document's own open file, from its start (a failure may leave it partly written). A
    // character above 255 throws CFileException diskFull, like a failed write.
    virtual void Save(const wchar_t* path);
    // Rebuilds the document from the open file's current position to its end. On failure the
    // document is emptied and the file closed before the exception passes on.
    virtual void Parse();

    // Empties the document, then closes the file when one is open.
    void Close() override;
    void Clear();

    CIniSection* FindSection(CString name) const;
    // The section of that name, appended when missing.
    CIniSection* AddSection(CString name);
    // The key's value; "" when the section or the key is missing.
    CString GetValue(CString section, CString key) const;
    // Creates the section and the key at the end of their lists when missing.
    void SetValue(CString section, CString key, CString value);

private:
    std::vector<std::unique_ptr<CIniSection>> m_sectionList;
    CIniNameIndex<CIniSection> m_sectionIndex; // the listed sections

public:
    bool m_bReadOnly = false; // set before Load
    // In the order first added.
    const std::vector<std::unique_ptr<CIniSection>>& m_sections = m_sectionList;

protected:
    // The file object that Save(path) writes through; a test hands out one that fails.
    virtual std::unique_ptr<CStdioFile> CreateSaveFile();

private:
    void WriteDocument(CStdioFile& file) const;
};
