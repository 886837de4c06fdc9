#pragma once
// The text description the course writer reads: one keyword a line, UTF-8,
// '#' comments; clubs, their courses and holes nest by order, not by
// indentation. See docs/golf_course.md for the keywords.

#include <string>

#include "tools/course_writer.h"

// False with "line N: reason". Image files are found relative to baseFolder.
bool courseParseDescription(const std::string& text, const std::string& baseFolder, CourseDescSet* out,
                            std::string* error);
// UTF-8 text as code page 932; false when some character has no form there.
bool courseUtf8ToCp932(const std::string& utf8, std::string* out);
// The description of a set (images inline as hex), for the converters.
std::string courseFormatDescription(const CourseDescSet& set);
