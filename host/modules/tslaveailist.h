#pragma once
#include <memory>
#include <string>
#include <vector>

class ModuleHostSite;
class tai;

// The conversation modules of a ghost's sibling folders (those whose "descript.txt" says
// "type,ghost"), one host each; some requests go to a random one of them.
class tslaveailist {
public:
    // ghost_folder is the folder holding "master\" and its siblings, with its trailing "\".
    tslaveailist(const std::string& ghost_folder, const std::string& owner_name, ModuleHostSite& site);
    ~tslaveailist();
    tslaveailist(const tslaveailist&) = delete;
    tslaveailist& operator=(const tslaveailist&) = delete;

    // The answer of one random sibling; empty when there is none.
    std::string SlaveRequest(const std::string& text);
    int Count() const { return static_cast<int>(slaves_.size()); }
    tai& Slave(int i) { return *slaves_[static_cast<size_t>(i)]; }

private:
    std::vector<std::unique_ptr<tai>> slaves_;
};
