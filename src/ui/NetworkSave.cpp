/*
 * Writes the edited LAN octets back into the interfaces file and restarts the network.
 * SaveLanParam remounts the root file system writable, reads the old file whole, passes each line
 * through savedLine and replaces the file with the joined result; only then does the restart run.
 * The new lines come from the octets and the two none flags, not from the address texts, so an
 * edit must have reached the octets before saving. RemoveLeftoverLanFile is the start-up
 * counterpart that clears away an unfinished save.
 */
#include <cstdio>
#include <string>
#include <string_view>

#include "core/Works.h"
#include "platform/Files.h"
#include "ui/Network.h"

namespace {

constexpr const char* kRemountRootReadWrite = "mount -o remount defaults,rw /";
// The && brings the interfaces up only if taking them down succeeded, and the status SaveLanParam
// returns is that of the whole chain. The loopback interface is left out of both steps.
constexpr const char* kRestartNetwork = "sudo ifdown --exclude=lo -a && sudo ifup --exclude=lo -a";

// True when the line's first word, from its first column, is keyword.
bool startsWithKeyword(std::string_view line, std::string_view keyword) {
    if (!line.starts_with(keyword)) return false;
    // A last line holding just the keyword, with no newline, matches too; the return also keeps
    // the index below inside the line.
    if (line.size() == keyword.size()) return true;
    const char next = line[keyword.size()];
    // The word must end here, so "addresses" is not taken for "address".
    return next == ' ' || next == '\t' || next == '\n' || next == '\r';
}

// The result ends in a newline even when the replaced line was the last one and had none.
std::string dottedLine(const char* keyword, const AddrOctets& octets) {
    char text[64];
    std::snprintf(text, sizeof text, "%s %d.%d.%d.%d\n", keyword, octets[0].load(),
                  octets[1].load(), octets[2].load(), octets[3].load());
    return text;
}

// The line that replaces a line of the old file, or the line itself.
std::string savedLine(Log& log, std::string_view line) {
    if (startsWithKeyword(line, "address")) {
        std::string replaced = dottedLine("address", IP_v);
        ErrPrintf(log, "--->new ip: %s \n", replaced.c_str());
        return replaced;
    }
    if (startsWithKeyword(line, "netmask")) return dottedLine("netmask", NetMask_v);
    if (startsWithKeyword(line, "gateway")) {
        // The bare keyword keeps the line's place in the file. Lines are only replaced, never
        // added, so without it a gateway set later would have no line to go into.
        return Gateway_none ? std::string("gateway \n") : dottedLine("gateway", Gateway_v);
    }
    if (startsWithKeyword(line, "nameserver")) {
        return DNS_none ? std::string("nameserver \n") : dottedLine("nameserver", DNS_v);
    }
    return std::string(line);
}

}  // namespace

int SaveLanParam(Works& works, const std::function<void()>& beforeRename) {
    Log& log = *works.sys.log;
    Shell& shell = *works.sys.shell;
    const ShellResult mounted = shell.run(kRemountRootReadWrite);
    if (mounted.status != 0) {
        LogAndErrPrintf(log, kLogError, ErrEnd::Newline, "can't mount rw / %d", mounted.error);
        return -1;
    }

    const std::string path = works.sys.paths.of(kInterfacesFile);
    std::string old;
    const int error = ReadWholeFileOrError(path, old);
    if (error != 0) {
        ErrPrintf(log, "Error opening network connection configuration file. CODE: %d\n", error);
        return -1;
    }

    // Lines are taken whole, whatever their length, so that a long comment is never cut into
    // pieces of which one might look like an address line.
    std::string content;
    // The extra 64 bytes leave room for new addresses longer than the old ones; the string still
    // grows if that is not enough.
    content.reserve(old.size() + 64);
    size_t lineStart = 0;
    while (lineStart < old.size()) {
        size_t lineEnd = old.find('\n', lineStart);
        // The newline belongs to its line, so joining the copied lines gives back the old bytes
        // exactly, including a last line without a newline.
        lineEnd = lineEnd == std::string::npos ? old.size() : lineEnd + 1;
        content += savedLine(log, std::string_view(old).substr(lineStart, lineEnd - lineStart));
        lineStart = lineEnd;
    }

    if (!ReplaceFileDurably(path, content, {}, beforeRename)) {
        LogAndErrPrintf(log, kLogError, ErrEnd::Newline, "can't write %s", kInterfacesFile);
        return -1;
    }
    // The root file system stays writable, as the network tools may want to write too.
    return shell.run(kRestartNetwork).status;
}

void RemoveLeftoverLanFile(Works& works) {
    const std::string temporary = DurableTemporaryName(works.sys.paths.of(kInterfacesFile));
    // Checked before the remount, so a normal start with nothing to remove leaves the mount as it
    // is.
    if (!FileExists(temporary)) return;
    Log& log = *works.sys.log;
    const ShellResult mounted = works.sys.shell->run(kRemountRootReadWrite);
    if (mounted.status != 0) {
        LogAndErrPrintf(log, kLogError, ErrEnd::Newline, "can't mount rw / %d", mounted.error);
        return;
    }
    if (RemoveFileIfPresent(temporary, works.sys.fileSteps)) {
        SyncFolderOf(temporary, works.sys.fileSteps);
        LogPrintf(log, kLogInfo, "removed %s.new, left by a write a power cut stopped",
                  kInterfacesFile);
    }
}
