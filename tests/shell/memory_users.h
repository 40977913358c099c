#pragma once
// The users table in memory, for the login's tests.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "shell/login_users.h"

namespace rv::test {

// SEGUSU in memory; records named in `locked` refuse their lock.
class MemoryUsers : public UserRecords {
public:
    std::vector<UserPassword> recs;
    std::set<std::string> locked;
    bool withHash = true;
    int writes = 0;
    std::size_t cur = 0;

    bool find(const std::string& usu) override {
        for (cur = 0; cur < recs.size(); ++cur) {
            if (userField(recs[cur].USU) == usu) return true;
        }
        return false;
    }
    UserPassword read() override { return recs.at(cur); }
    bool write(const UserPassword& r) override {
        if (locked.count(userField(recs.at(cur).USU))) return false;
        ++writes;
        UserPassword& t = recs.at(cur);
        t.SEN = r.SEN;
        t.CTR_USU = r.CTR_USU;
        if (withHash) t.HSH = r.HSH;
        if (withHash) t.mustChange = r.mustChange;
        return true;
    }
    void forEach(const std::function<void()>& visit) override {
        for (cur = 0; cur < recs.size(); ++cur) visit();
    }
    bool hasHashField() override { return withHash; }

    UserPassword& at(const std::string& usu) {
        EXPECT_TRUE(find(userField(usu))) << usu;
        return recs.at(cur);
    }
};

}  // namespace rv::test
