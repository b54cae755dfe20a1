// Read steps of the InDesign document parts this build does not read yet:
// style groups, bullets, preflight profiles, stories, spreads, and the
// document lists among the document parts (dictionary, index, linked
// options, style mappings, text variables, sections, users, assignments,
// articles, labels, metadata, data merge, motion presets, print settings
// and PDF comments).
// Each reads nothing, so the document keeps the defaults of a new document.

#include "engine/readers/indesign/InDesignDocument.h"

namespace vkReader {

void InDesignDocument::readCharacterStyles() {}
void InDesignDocument::readParagraphStyles() {}
void InDesignDocument::readTableStyles() {}
void InDesignDocument::readCellStyles() {}
void InDesignDocument::readObjectStyles() {}
void InDesignDocument::readTOCStyles() {}
void InDesignDocument::readBulletsAndNumbering() {}
void InDesignDocument::readPreflightProfiles() {}
void InDesignDocument::readStories() {}
void InDesignDocument::readMasterSpreads() {}
void InDesignDocument::readSpreads() {}

void InDesignDocument::readDictionaryPreference() {}
void InDesignDocument::readTopics() {}
void InDesignDocument::readLinkedStoryOption() {}
void InDesignDocument::readLinkedPageItemOption() {}
void InDesignDocument::readStyleMappings() {}
void InDesignDocument::readTextVariables() {}
void InDesignDocument::readSections() {}
void InDesignDocument::readIndexOptions() {}
void InDesignDocument::readIndexingSortOptions() {}
void InDesignDocument::readIndexHeaderSetting() {}
void InDesignDocument::readIndexInstances() {}
void InDesignDocument::readDocumentUsers() {}
void InDesignDocument::readAssignments() {}
void InDesignDocument::readArticles() {}
void InDesignDocument::readDocumentLabels() {}
void InDesignDocument::readMetadataPacket() {}
void InDesignDocument::readDataMerge() {}
void InDesignDocument::readMotionPresets() {}
void InDesignDocument::readPrintPreferenceRecord(int32_t) {}
void InDesignDocument::readPrintBookletOption() {}
void InDesignDocument::readPDFComments() {}

}  // namespace vkReader
