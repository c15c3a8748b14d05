/*
 * Turns the host files of a drive's directory into the names a DOS listing shows, and counts the
 * files it leaves out. Both queries parse the pattern, read the directory through the disk and
 * pass each host name through hostEntryName before matching it. Nothing is kept between calls, so
 * two calls may see different directories.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "files/dos.h"
#include "files/dos_open_file.h"
#include "files/dos_pattern.h"
#include "files/host_error.h"
#include "files/listing.h"

namespace files {

void Dos::listMatching(std::string_view pattern, console::Console& console, std::size_t limit) {
    writeListing(console, namesMatching(pattern, limit));
}

std::vector<std::string> Dos::namesMatching(std::string_view pattern, std::size_t limit) {
    const DosPattern wanted = parsePattern(pattern);
    const std::string directory = driveDirectory(wanted.drive);
    std::vector<std::string> hostNames;
    if (const int rc = disk_.list(directory, hostNames); rc < 0) {
        fail(driveErrorCode(-rc));
    }
    std::vector<std::string> forms;
    for (const std::string& hostName : hostNames) {
        const auto entry = hostEntryName(hostName);
        if (entry && wanted.matches(*entry)) {
            forms.push_back(entry->listingForm());
        }
    }
    // Tested before the limit is applied, so a limit of 0 gives an empty result only when
    // something matched.
    if (forms.empty()) {
        fail(kFileNotFound);
    }
    // One line per DOS name, in name order, so the listing is the same on every run.
    std::sort(forms.begin(), forms.end());
    forms.erase(std::unique(forms.begin(), forms.end()), forms.end());
    // Cut only after sorting and merging, so the limit counts distinct names: A.TXT, a.txt and
    // B.TXT all fit a limit of 2.
    if (forms.size() > limit) {
        forms.resize(limit);
    }
    return forms;
}

Dos::LeftOut Dos::leftOutOfListing(std::string_view pattern) {
    const DosPattern wanted = parsePattern(pattern);
    std::vector<std::string> hostNames;
    if (const int rc = disk_.list(driveDirectory(wanted.drive), hostNames); rc < 0) {
        fail(driveErrorCode(-rc));
    }
    LeftOut left;
    std::vector<std::string> entries;
    for (const std::string& hostName : hostNames) {
        const auto entry = hostEntryName(hostName);
        if (!entry) {
            left.noDosName += hostName.starts_with(".") ? 0U : 1U;
        } else if (wanted.matches(*entry)) {
            entries.push_back(entry->entry());
        }
    }
    std::sort(entries.begin(), entries.end());
    const auto unique = std::unique(entries.begin(), entries.end());
    // Nothing is erased here, so what lies past the unique entries is the surplus: three files of
    // one DOS name count as 2.
    left.sameDosName = static_cast<std::size_t>(entries.end() - unique);
    return left;
}

}  // namespace files
