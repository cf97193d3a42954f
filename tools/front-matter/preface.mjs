// The Preface is this edition's own page, written for it; only its quotation comes from the text.

export const PREFACE_TITLE = 'Preface';
export const PREFACE_QUOTE = 'Psalm 119:105–114';

export const PREFACE_PARAGRAPHS = [
  'A lamp does not light the whole road. It shows the next step, and then the one after it, and that is enough to walk by. The psalmist asks for nothing more of the word of God than that, and this edition asks nothing more of itself than to hold the lamp steady: to set the text before you clearly, a chapter at a time, and to keep out of its way.',
  'Ostrane Bible is made for reading the Bible at length and for studying it closely on your own computer. It sets the text as a printed edition would, keeps the translators’ headings, footnotes and cross-references within reach without crowding the page, and lets you mark what you find and come back to it. Everything it needs is on this computer; it asks for no account and opens no connection of its own.',
  'The text is the Berean Standard Bible, which its translators have dedicated to the public domain so that anyone may read, copy and share it freely. It is given here without alteration. The layout, the study aids around the text and any mistakes in them are ours, not the translators’.',
  'This application is a separate work under its own licence. It is not open-source software: the licence lets you run it for your own reading and study, but not copy or pass on the program itself. Its full text stands under Settings → About, beside the notices of every package and font the application ships.',
  'We hope it serves you well: that it stays quiet while you read, keeps your notes safe, and leaves you alone with the words themselves.',
];

export const PREFACE_SIGNOFF = 'With every good wish,\n\nThe makers of Ostrane Bible';
