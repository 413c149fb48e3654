/*
 * Writes files through raw POSIX descriptors, with a buffered output stream that remembers its
 * first failure and stays failed from then on. The temporary and pending file holders create a
 * file, own its descriptor and name, and hand the descriptor over once through takeStream, after
 * which the stream closes it while the holder still deals with the name. A pending file is written
 * under a hidden part name and then given its real name by a rename that refuses to replace
 * anything. That rename does not flush the stream, so buffered bytes reach the file only after a
 * flush or the stream's destruction.
 */
#include "FileOut.h"
#include "SecureRandom.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zplat
{
    // Takes ownership of the descriptor and closes it on destruction. A buffer request below 16
    // bytes is raised to 16, and a negative descriptor counts as a failure at once, so later
    // writes are refused.
    FileOut::FileOut (int descriptor, size_t bufferBytes, bool* failure)
        : fd (descriptor), buffer (juce::jmax (bufferBytes, (size_t) 16)),
          bufferSize (juce::jmax (bufferBytes, (size_t) 16)), failureFlag (failure)
    {
        if (fd < 0)
            fail();
    }

    // The last buffered bytes are written here, and a failed write or close can be reported only
    // through the failure flag. A flag passed in must therefore outlive the stream.
    FileOut::~FileOut()
    {
        flushBuffer();
        if (fd >= 0 && ::close (fd) != 0)
            fail();
    }

    // Creates a file that must not exist yet: O_EXCL makes the open fail on a taken name, a
    // symbolic link included. The result is then null and the failure flag stays untouched. The
    // mode 0666 is narrowed by the process's umask.
    std::unique_ptr<FileOut> FileOut::createNew (const juce::File& file, size_t bufferBytes, bool* failure)
    {
        const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                               0666);
        if (fd < 0)
            return {};
        return std::make_unique<FileOut> (fd, bufferBytes, failure);
    }

    void FileOut::fail() noexcept
    {
        hasFailed = true;
        if (failureFlag != nullptr)
            *failureFlag = true;
    }

    // Repeats the write until every byte is taken, since the system may accept only part of a
    // request. If 100 bytes are asked for and 60 are written, the next round sends the remaining
    // 40 from where the first stopped. An interrupted call is retried; a result of zero counts as
    // failure, so the loop cannot spin without progress.
    bool FileOut::writeAll (const char* data, size_t numBytes)
    {
        while (numBytes > 0)
        {
            const auto written = ::write (fd, data, numBytes);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
            {
                fail();
                return false;
            }
            data += written;
            numBytes -= (size_t) written;
        }
        return true;
    }

    bool FileOut::flushBuffer()
    {
        if (used == 0)
            return ! hasFailed;
        const auto n = used;
        // Emptied before the write, so bytes that fail to go out are dropped and the destructor
        // does not send them a second time.
        used = 0;
        return ! hasFailed && writeAll (buffer.get(), n);
    }

    void FileOut::flush()
    {
        flushBuffer();
    }

    bool FileOut::syncToDisk()
    {
        // fsync covers only what the system already has, so the buffer goes out first. An earlier
        // failure also ends here, even with an empty buffer.
        if (! flushBuffer())
            return false;
        int rc;
        do
            rc = ::fsync (fd);
        while (rc != 0 && errno == EINTR);
        // EINVAL: a file system that cannot sync at all, where nothing more can be done.
        if (rc != 0 && errno != EINVAL)
        {
            fail();
            return false;
        }
        return true;
    }

    bool FileOut::setPermissions (unsigned int mode)
    {
        // The mask keeps the permission, set-id and sticky bits and drops the file type, so a full
        // st_mode such as 0100644 can be passed and becomes 0644. A refusal is returned but does
        // not mark the stream as failed.
        return ! hasFailed && ::fchmod (fd, (mode_t) (mode & 07777)) == 0;
    }

    bool FileOut::setPosition (juce::int64 newPosition)
    {
        // Buffered bytes belong at the old offset, so they must be written before the descriptor
        // moves.
        if (! flushBuffer())
            return false;
        const auto at = ::lseek (fd, (off_t) newPosition, SEEK_SET);
        if (at < 0)
        {
            fail();
            return false;
        }
        position = (juce::int64) at;
        return position == newPosition;
    }

    bool FileOut::write (const void* data, size_t numBytes)
    {
        if (hasFailed)
            return false;

        const auto* bytes = static_cast<const char*> (data);
        // With a 16-byte buffer holding 10 bytes, 6 more fit exactly and stay buffered. 8 more
        // force a flush and then start the buffer afresh, while 20 more are written straight to
        // the file after the flush, which keeps the byte order.
        if (used + numBytes > bufferSize)
        {
            if (! flushBuffer())
                return false;
            if (numBytes >= bufferSize)
            {
                if (! writeAll (bytes, numBytes))
                    return false;
                position += (juce::int64) numBytes;
                return true;
            }
        }
        std::memcpy (buffer.get() + used, bytes, numBytes);
        used += numBytes;
        // Counts bytes accepted, including those still in the buffer, so it can run ahead of the
        // descriptor's own offset.
        position += (juce::int64) numBytes;
        return true;
    }

    //==============================================================================
    namespace
    {
        // mkdir that accepts an existing entry (checked by the caller where it matters).
        bool makeFolder (const juce::File& folder)
        {
            return ::mkdir (folder.getFullPathName().toRawUTF8(), 0700) == 0 || errno == EEXIST;
        }
    }

    // The answer "exists" covers any entry of that name, a plain file too, because mkdir reports
    // EEXIST for all of them.
    NewFolder createNewFolder (const juce::File& folder)
    {
        if (::mkdir (folder.getFullPathName().toRawUTF8(), 0777) == 0)
            return NewFolder::created;
        return errno == EEXIST ? NewFolder::exists : NewFolder::failed;
    }

    juce::File privateTempFolder()
    {
        const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
        const auto cache = home.getChildFile (".cache");
        const auto product = cache.getChildFile ("ZavoStudio");
        const auto folder = product.getChildFile ("tmp");
        if (! makeFolder (cache) || ! makeFolder (product) || ! makeFolder (folder))
            return {};

        // The last step must be a folder of the user's own, not a link to somewhere else.
        struct stat info {};
        const auto* path = folder.getFullPathName().toRawUTF8();
        if (::lstat (path, &info) != 0 || ! S_ISDIR (info.st_mode) || info.st_uid != ::geteuid())
            return {};
        // Any right for group or others is taken away: 0755 & 077 leaves 055, so the folder is set
        // to 0700. If that fails, no folder is offered.
        if ((info.st_mode & 077) != 0 && ::chmod (path, 0700) != 0)
            return {};
        return folder;
    }

    PrivateTempFile::PrivateTempFile (const juce::String& prefix, const juce::String& suffix)
    {
        const auto folder = privateTempFolder();
        if (folder == juce::File())
            return;

        // mkostemps fills the Xs with random letters and creates the file exclusively (0600).
        const auto pattern = folder.getChildFile (juce::File::createLegalFileName (prefix) + "XXXXXX"
                                                  + juce::File::createLegalFileName (suffix))
                                 .getFullPathName();
        // A copy that can be changed, because mkostemps writes the chosen letters into the name in
        // place.
        std::string name (pattern.toRawUTF8());
        // The length in bytes of the suffix after it was made legal, which is what the pattern
        // ends with. mkostemps counts back by it to find the Xs: for "aXXXXXX.wav" it is 4.
        const int suffixLength = (int) strlen (juce::File::createLegalFileName (suffix).toRawUTF8());
        fd = ::mkostemps (name.data(), suffixLength, O_CLOEXEC);
        if (fd >= 0)
            path = juce::File (juce::String::fromUTF8 (name.c_str()));
    }

    // The descriptor is closed here only if no stream took it, but the name is removed either way.
    // A stream still open can go on writing to the file, which vanishes once that stream closes.
    PrivateTempFile::~PrivateTempFile()
    {
        if (fd >= 0)
            ::close (fd);
        if (path != juce::File())
            ::unlink (path.getFullPathName().toRawUTF8());
    }

    std::unique_ptr<FileOut> PrivateTempFile::takeStream (size_t bufferBytes, bool* failure)
    {
        if (fd < 0)
            return {};
        auto stream = std::make_unique<FileOut> (fd, bufferBytes, failure);
        fd = -1;
        return stream;
    }

    //==============================================================================
    PrivateTempFolder::PrivateTempFolder (const juce::String& prefix)
    {
        const auto parent = privateTempFolder();
        if (parent == juce::File())
            return;

        // mkdtemp fills the Xs with random letters and makes the folder anew (0700).
        std::string name (parent.getChildFile (juce::File::createLegalFileName (prefix) + "XXXXXX")
                              .getFullPathName()
                              .toRawUTF8());
        if (::mkdtemp (name.data()) != nullptr)
            path = juce::File (juce::String::fromUTF8 (name.c_str()));
    }

    PrivateTempFolder::~PrivateTempFolder()
    {
        // The false keeps the deletion from following symbolic links out of the folder.
        if (path != juce::File())
            path.deleteRecursively (false);
    }

    //==============================================================================
    namespace
    {
        // 16 hex digits from the system's secure random source.
        juce::String randomHex()
        {
            uint64_t value = 0;
            secureRandom (&value, sizeof (value));
            // Padding keeps the length at 16, which isPartFileName demands: a value of 0xab gives
            // 14 zeros and then "ab".
            return juce::String::toHexString ((juce::int64) value).paddedLeft ('0', 16);
        }
    }

    namespace
    {
        const char partPrefix[] = ".zavostudio-";
        const char partSuffix[] = ".part";

        bool isPartFileName (const juce::String& name)
        {
            if (! name.startsWith (partPrefix) || ! name.endsWith (partSuffix))
                return false;
            // The search pattern in removeStalePartFiles accepts anything between prefix and
            // suffix; this narrows it to names the constructor could have made, with exactly 16
            // lowercase hex digits.
            const auto digits = name.substring ((int) std::strlen (partPrefix), name.length() - (int) std::strlen (partSuffix));
            return digits.length() == 16 && digits.containsOnly ("0123456789abcdef");
        }
    }

    PendingFile::PendingFile (const juce::File& folder)
    {
        removeStalePartFiles (folder);
        // Only a name already taken is worth another try with new digits. Any other error, such as
        // a missing folder, ends the attempt with no descriptor and an empty path.
        for (int tries = 0; tries < 16; ++tries)
        {
            const auto candidate = folder.getChildFile (partPrefix + randomHex() + partSuffix);
            fd = ::open (candidate.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                         0666);
            if (fd >= 0)
            {
                // Held until the stream closes, so no other save takes this file for stale.
                ::flock (fd, LOCK_EX | LOCK_NB);
                path = candidate;
                return;
            }
            if (errno != EEXIST)
                return;
        }
    }

    int removeStalePartFiles (const juce::File& folder)
    {
        int removed = 0;
        const auto now = ::time (nullptr);
        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, juce::String (partPrefix) + "*" + partSuffix,
                                                                 juce::File::findFiles))
        {
            const auto file = entry.getFile();
            if (! isPartFileName (file.getFileName()))
                continue;
            const auto* name = file.getFullPathName().toRawUTF8();
            struct stat info {};
            // lstat looks at the entry itself, so a link is passed over. A file with a
            // modification time in the future gives a negative age and is kept.
            if (::lstat (name, &info) != 0 || ! S_ISREG (info.st_mode) || info.st_uid != ::geteuid()
                || now - info.st_mtime < PendingFile::staleAfterSeconds)
                continue;

            // Only a file no writer holds, and the very file that was measured.
            const int probe = ::open (name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
            if (probe < 0)
                continue;
            // The name could have come to mean another file between lstat and open, so inode and
            // device must match. The unlink happens while the lock is still held.
            struct stat held {};
            if (::flock (probe, LOCK_EX | LOCK_NB) == 0 && ::fstat (probe, &held) == 0 && held.st_ino == info.st_ino
                && held.st_dev == info.st_dev && ::unlink (name) == 0)
                ++removed;
            ::close (probe);
        }
        return removed;
    }

    // Makes changes to the folder's entries, such as a new name after a rename, last through a
    // crash. Unlike syncToDisk, it reports EINVAL as a failure.
    bool syncFolder (const juce::File& folder)
    {
        const int fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return false;
        int rc;
        do
            rc = ::fsync (fd);
        while (rc != 0 && errno == EINTR);
        ::close (fd);
        return rc == 0;
    }

    PendingFile::~PendingFile()
    {
        if (fd >= 0)
            ::close (fd);
        if (path != juce::File())
            ::unlink (path.getFullPathName().toRawUTF8());
    }

    std::unique_ptr<FileOut> PendingFile::takeStream (size_t bufferBytes, bool* failure)
    {
        if (fd < 0)
            return {};
        auto stream = std::make_unique<FileOut> (fd, bufferBytes, failure);
        fd = -1;
        return stream;
    }

    bool PendingFile::moveTo (const juce::File& destination)
    {
        if (path == juce::File() || ! renameWithoutReplacing (path, destination))
            return false;
        // With the path cleared the destructor no longer unlinks anything. After a failed move the
        // path stays, and the part file is removed on destruction.
        path = juce::File();
        return true;
    }

    bool renameWithoutReplacing (const juce::File& from, const juce::File& to)
    {
        const auto* source = from.getFullPathName().toRawUTF8();
        const auto* target = to.getFullPathName().toRawUTF8();
        if (::renameat2 (AT_FDCWD, source, AT_FDCWD, target, RENAME_NOREPLACE) == 0)
            return true;
        // Only these errors suggest that the no-replace rename is unsupported. Others, such as a
        // taken name or a target on another file system, are final.
        if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
            return false;

        // A file system without the no-replace rename: a hard link claims the name only when it
        // is free; where links are refused too, the name is checked just before the rename.
        if (::link (source, target) == 0)
        {
            ::unlink (source);
            return true;
        }
        if (errno == EEXIST)
            return false;
        struct stat info {};
        // Only ENOENT shows the name to be free. lstat also finds a dangling link, which counts as
        // taken.
        if (::lstat (target, &info) == 0 || errno != ENOENT)
            return false;
        return ::rename (source, target) == 0;
    }
}
