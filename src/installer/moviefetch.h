#pragma once
// The bootstrap's movie: its folders made protected, and the movie fetched into its place in one step.
#include <string>

namespace installer {

// The program's data folder (the parent of `movieFolder`) and the movie's folder: made, repaired or
// replaced so that users cannot change what the control loads and what the trust file names. Raises
// zu::ZUFileException "Unable to create the file at <moviePath>".
void protectMovieFolder(const std::string& movieFolder, const std::string& moviePath);

// Downloads the movie from `movieUrl` into a fresh file of its own beside `moviePath` and moves it to
// `moviePath` only when complete, so a broken-off download or a full disk never leaves a truncated movie.
// Raises zu::ZUDownloadException for an answer other than 200 (caused by the status), and
// zu::ZUFileException "Unable to write to the file at <moviePath>" when it cannot be put in place.
void downloadMovie(const std::string& movieUrl, const std::string& moviePath);

}  // namespace installer
