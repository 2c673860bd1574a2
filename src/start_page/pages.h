#pragma once
// The disc's start page: plain HTML and one style sheet that any browser opens
// from the disc root (index.html, and its pages in start/), for systems the
// menu program does not run on, made from the disc as disc_view.h reads it.
// The GIS layers' pages are layers_page.h's, the small pictures
// small_pictures.h's, the frame of a page html.h's.

#include <string>
#include <vector>

#include "start_page/disc_view.h"
#include "start_page/html.h"

namespace startpage {

// index.html, the pages of start/ and their style sheet and logo. The
// gallery's small pictures are MakeSmallPictures' files; until they are
// made, the pages name them without their sizes.
std::vector<PageFile> MakePages(const DiscView& disc);

// Writes the pages under `outputFolder` (a host path), making start/; false
// with `error` set when a file cannot be written.
bool WritePages(const std::vector<PageFile>& pages, const std::string& outputFolder,
                std::string& error);

// The program's lists as JSON, for tests that compare a page with them:
// {"title", "publications": [{"author", "type", "failure", "files": [url...]}],
//  "gallery": {"failure", "categories": [{"label", "entries": [{"name",
//  "picture" (url or ""), "caption", "failure"}]}]}} with every URL relative
// to the root.
std::string ListsJson(const DiscView& disc);

}  // namespace startpage
