#pragma once
// A read-only XML document for game code, which never sees the XML library:
// elements by name, their element children in order, and their text.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace pc {

class XmlNode {
 public:
  XmlNode() = default;
  explicit operator bool() const { return m_node != nullptr; }
  std::string_view name() const;
  // The first element child with this name; a null node when there is none.
  XmlNode child(std::string_view name) const;
  XmlNode firstChild() const;   // the first element child
  XmlNode nextSibling() const;  // the next element sibling
  size_t childCount() const;    // element children only
  // The text directly inside the element ("" for none).
  std::string_view text() const;

 private:
  friend class XmlDocument;
  explicit XmlNode(void* node) : m_node(node) {}
  void* m_node = nullptr;
};

class XmlDocument {
 public:
  // Null with `error` set when the text is not well-formed XML.
  static std::unique_ptr<XmlDocument> Parse(std::string_view text, std::string& error);
  ~XmlDocument();
  XmlDocument(const XmlDocument&) = delete;
  XmlDocument& operator=(const XmlDocument&) = delete;

  // The document element by name; a null node when the root is named otherwise.
  XmlNode root(std::string_view name) const;

 private:
  struct Impl;
  explicit XmlDocument(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> m_impl;
};

}  // namespace pc
