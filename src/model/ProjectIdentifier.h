#pragma once

/** The identity that groups the editors belonging together: all tracks of one ARA document, or
    the plug-in instances that report the same host track identifier. Only its address is used,
    as the owner key of the group's shared objects; the null key groups every other instance. */
class ProjectIdentifier
{
public:
    ProjectIdentifier() = default;

    ProjectIdentifier (const ProjectIdentifier&) = delete;
    ProjectIdentifier& operator= (const ProjectIdentifier&) = delete;
};
