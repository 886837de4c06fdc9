#pragma once
// The device data catalogue (tools/data/catalogue.tsv): every picture of
// both programs' bitmap archives and every numbered text of their string
// archives, one tab-separated line each:
//   archive  set  number  width  height  type  draw  icon  text  role
// archive is "cycling" or "golf". A picture names its image set; a text has
// the set "string.<group>" and "-" for width, height, type and icon, and
// "string" as its drawing. draw says how the picture builder makes the
// picture (see tools/picture_painter.h); icon is a Material icon name or
// "-"; text is what the picture shows or the string's wording ("\n" breaks
// a line); role says where the programs use it. Lines starting with '#'
// and empty lines are left out.

#include <cstdint>
#include <string>
#include <vector>

struct CatalogueEntry {
    std::string archive;  // "cycling" or "golf"
    std::string set;      // image set name, or empty for a text
    int32_t group = -1;   // string group for a text, else -1
    int32_t number = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t type = 0;
    std::string draw;
    std::string icon;  // empty for none
    std::string text;  // "\n" already turned into line breaks
    std::string role;
    int line = 0;  // in the file, for messages
};

inline bool catalogueIsText(const CatalogueEntry& e) { return e.group >= 0; }

// Reads the catalogue; false with "file:line: reason" in *error on the first
// malformed line, a duplicate (archive, set, number) or an unreadable file.
bool toolReadCatalogue(const std::string& hostPath, std::vector<CatalogueEntry>* entries, std::string* error);
bool toolParseCatalogue(const std::string& content, const std::string& name, std::vector<CatalogueEntry>* entries,
                        std::string* error);
