/*
 * Puts new content in place of a file by way of a temporary one. writeText hands write a lambda
 * that stores the text; write asks temporaryFileFor for a place, lets the writer fill it and ends
 * in replaceTarget. The error string is cleared in temporaryFileFor, so a caller of replaceTarget
 * alone must not expect it to be reset.
 */
#include "FileReplacement.h"

#include "model/RegularFile.h"

#include <cstdio>

// For "a.mid" the name is ".a.mid.tmp", or a numbered variant when that is taken. Only the name is
// chosen here; the writer creates the file.
juce::File FileReplacement::temporaryFileFor (const juce::File& target, juce::String& error)
{
    error = {};

    // A target that is there but no regular file is never replaced.
    if (target.exists() && ! isRegularFile (target))
    {
        error = "will not replace " + target.getFullPathName() + ": it is not a regular file";
        return {};
    }

    // Beside the target, so that the rename stays on one file system and is atomic.
    return target.getSiblingFile ("." + target.getFileName() + ".tmp").getNonexistentSibling (false);
}

bool FileReplacement::replaceTarget (const juce::File& temporary, const juce::File& target, juce::String& error)
{
    if (std::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
    {
        temporary.deleteFile();
        error = "cannot replace " + target.getFullPathName();
        return false;
    }

    return true;
}

bool FileReplacement::write (const juce::File& target, const std::function<bool (const juce::File&)>& writer,
                             juce::String& error)
{
    const auto temporary = temporaryFileFor (target, error);

    if (temporary == juce::File())
        return false;

    if (! writer (temporary))
    {
        // The writer may have left a partial file.
        temporary.deleteFile();
        error = "cannot write " + target.getFullPathName();
        return false;
    }

    return replaceTarget (temporary, target, error);
}

bool FileReplacement::writeText (const juce::File& target, const std::string& text, juce::String& error)
{
    return write (target,
                  [&text] (const juce::File& file)
                  {
                      juce::FileOutputStream out (file);
                      // A buffered write can succeed before the disk has taken the bytes, so the
                      // flush comes before the status that decides.
                      return out.openedOk() && out.write (text.data(), text.size()) && (out.flush(), out.getStatus().wasOk());
                  },
                  error);
}
