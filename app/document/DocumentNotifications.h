#pragma once

// The notifications the document windows post to each other: by name, with
// an optional object (a document's file path) and a payload the observers
// understand. Observers hear a name from any sender. Main thread only.

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class DocumentNotifications {
 public:
  using Handler = std::function<void(const std::string &object, const std::any &info)>;
  using Token = uint64_t;

  // The application's centre.
  static DocumentNotifications &shared();

  Token observe(const std::string &name, Handler handler);
  // Stops every observation made under the token.
  void remove(Token token);
  // Observations of several names under one token.
  void observe(Token token, const std::string &name, Handler handler);
  Token newToken() { return ++lastToken_; }

  void post(const std::string &name, const std::string &object = {}, const std::any &info = {});

 private:
  struct Observation {
    Token token;
    std::string name;
    Handler handler;
  };
  std::vector<Observation> observations_;
  Token lastToken_ = 0;
};
