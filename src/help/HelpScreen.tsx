import { useState, type ReactNode } from 'react';
import { useRunCommand } from '../commands/registry';
import type { HelpTopic } from '../shared/seams';
import { useCoarsePointer, useCompactLayout } from '../shared/layout';
import { RailPane } from '../reader/RailPane';
import { Key, NamedKey } from './Key';

export const HELP_TOPICS: readonly HelpTopic[] = [
  'Getting started',
  'Reading',
  'Finding a passage',
  'Highlights & notes',
  'Sync & your notes on other devices',
  'Topics',
];

interface Wording {
  /** Under a coarse pointer: tap, no key chips. */
  touch: boolean;
  /** The compact layout: the thumb bar and Aa. */
  phone: boolean;
}

function useWording(): Wording {
  return { touch: useCoarsePointer(), phone: useCompactLayout() };
}

const click = (w: Wording) => (w.touch ? 'tap' : 'click');
const Click = (w: Wording) => (w.touch ? 'Tap' : 'Click');
const otherDevice = (w: Wording) => (w.phone ? 'your other device' : 'your laptop');

function Sub({ children }: { children: ReactNode }) {
  return <h4 className="qw-chrome-help-sub">{children}</h4>;
}

function Pane({ title, children }: { title: string; children: ReactNode }) {
  return (
    <div className="qw-chrome-help">
      <h3 className="zvo-settings-group-title">{title}</h3>
      {children}
    </div>
  );
}

export function GettingStarted() {
  const w = useWording();
  const runCommand = useRunCommand();
  return (
    <Pane title="Getting started">
      <p>
        The whole Berean Standard Bible is here, with its footnotes, cross-references, book outlines and a topical index. All of it is
        on this {w.touch ? 'device' : 'computer'}: reading needs no account and no network connection.
      </p>
      <p>The first time the app opens it offers a short tour of the controls. You can take it again whenever you like.</p>
      <p>
        <button
          type="button"
          className="zvo-btn zvo-btn-ghost qw-chrome-help-tour"
          onClick={() => {
            Promise.resolve()
              .then(() => runCommand('app.tour'))
              .catch((e: unknown) => console.error('ostrane: opening the tour from Help failed', e));
          }}
        >
          Take the tour
        </button>
      </p>
      {!w.touch ? (
        <>
          <Sub>The four things in the bar</Sub>
          <p>
            The reference at the top opens Books &amp; Chapters
            <Key id="bible.books" />. The magnifier searches the text
            <Key id="search.open" />. The ribbon opens the Library, with your bookmarks, highlights and notes
            <Key id="bookmark.list" />. Topics opens the topical index in a second window kept beside the text, or in place of the text in a
            narrow window, with a way back at the top.
          </p>
          <Sub>Everything else is in one place</Sub>
          <p>
            The command palette
            <Key id="app.palette" /> lists every command the app has, with its key — always the key as you have set it.
          </p>
        </>
      ) : (
        <>
          <Sub>The bar at the top</Sub>
          <p>
            Tap the reference to pick a book and chapter; the magnifier searches the text, and the ribbon opens your Library of bookmarks,
            highlights and notes.
          </p>
          {w.phone ? (
            <>
              <Sub>Aa and the menu</Sub>
              <p>
                Aa changes the text size and switches between Study and Read. The menu (☰) holds Settings and Help, and the bar at the foot
                takes you to Books, Search, the Library and Topics.
              </p>
            </>
          ) : (
            <>
              <Sub>The menu</Sub>
              <p>The menu (☰) holds the text size, Study and Read, Topics, Settings and Help.</p>
            </>
          )}
        </>
      )}
    </Pane>
  );
}

export function Reading() {
  const w = useWording();
  return (
    <Pane title="Reading">
      <p>
        The text is the Berean Standard Bible, included without modification. The formatting and the study aids around it are the
        app’s.
      </p>
      <Sub>The words of Christ</Sub>
      <p>They are set in blue, as the printed edition sets them. Settings → Reading turns this off.</p>
      <Sub>Read and Study</Sub>
      <p>
        Study shows verse numbers, footnote markers and a mark on verses you have written about. Read sets the numbers smaller, can hide
        them, and draws no markers or marks. Your highlights stay visible in both.
      </p>
      <Sub>References and footnotes keep your place</Sub>
      <p>
        A footnote marker or a cross-reference opens in place. Go to takes you there, and Back returns. Esc or {click(w)}ing away closes
        it.
      </p>
      <Sub>These settings are app-wide</Sub>
      <p>
        Presentation and text size apply to every book. The controls {w.phone ? 'under Aa' : 'at the foot of the window'} and those in
        Settings → Reading move the same preference. Text size runs from 14 to 36 pixels. When the desktop asks for more contrast, verse
        numbers, references and links darken to the colour of the text.
      </p>
      <Sub>Your place</Sub>
      <p>
        The app opens where you stopped reading; it restores that place once, at start. When another device has read further, its place is
        offered as “Continue from {otherDevice(w)} — Luke 4?”, and never taken without asking.
      </p>
      <Sub>On paper</Sub>
      <p>
        File → Print…
        <Key id="app.print" /> prints the chapter on screen as the edition sets it, without the app around it and without highlights. To
        make a PDF, choose Print to File in the print dialog.
      </p>
      <Sub>Nothing but the page</Sub>
      {w.touch ? (
        <p>Tapping a blank part of the page hides and shows the bars; it is a setting of its own, under Settings → Reading.</p>
      ) : (
        <p>
          Focus
          <Key id="view.focus" /> hides the app bar. Esc, or the same key, brings it back.
        </p>
      )}
    </Pane>
  );
}

export function FindingAPassage() {
  const w = useWording();
  return (
    <Pane title="Finding a passage">
      <Sub>When you know where you are going</Sub>
      <p>
        {Click(w)} the reference in the app bar, or use Books &amp; Chapters
        <Key id="bible.books" />, or Go to
        <Key id="bible.goTo" /> and type a reference: <em>John 3:16</em>, <em>jn 3</em> or <em>1 cor 13:4-7</em> all work. A misspelt book,
        such as Jhon 3:16 or Phillipians 4, is answered with “Did you mean John 3:16?”. Both list your Recent places: the last twenty
        places you chose to go to, newest first. They are kept on this device only, and are not part of sync or export.
      </p>
      <Sub>When you know the words</Sub>
      <p>
        Search
        <Key id="search.open" /> looks through the whole text; a query that is a reference offers to go there. The sheet lists the first
        twenty verses, and See all opens Search Results with every match, in Bible order or best match first, with a row of books and
        their counts, such as Genesis (12). Whole words only finds love without lovely. View → Search Results brings the same search back.
      </p>
      <Sub>Moving by chapter and book</Sub>
      <p>
        The next chapter follows below as you read. In Study each chapter’s foot offers a way back to its start, such as “↑ Start of
        Genesis 49”.
        {!w.touch && (
          <>
            {' '}
            <Key id="bible.nextChapter" /> and
            <Key id="bible.prevChapter" /> turn the chapter, and with <NamedKey name="Shift" /> the book; Space pages forward.
          </>
        )}{' '}
        The Bible menu has them all. Back
        <Key id="bible.back" /> returns to where you were. At Genesis 1 and at the end of Revelation the app says there is nowhere further to
        go.
      </p>
    </Pane>
  );
}

export function HighlightsAndNotes() {
  const w = useWording();
  return (
    <Pane title="Highlights & notes">
      <Sub>Making one</Sub>
      <p>
        {Click(w)} a verse and press Highlight: it uses the colour you used last, and the swatches choose another. Drag across words to mark
        only those. Copy with reference, Note and Bookmark sit beside the colours — the same bar whether you dragged, {click(w)}ed a verse
        {!w.touch && (
          <>
            {' '}
            or extended the verse cursor with <NamedKey name="Shift" />+<NamedKey name="J" />
          </>
        )}
        . This desktop has no share sheet, so there is no Share…; Copy with reference puts the words, then the reference, on the clipboard.
        Share as image… draws the passage on a plain card, shows it to you before it goes anywhere, and keeps nothing. A verse’s own panel
        opens with Note{!w.touch && <> or <NamedKey name="Enter" /></>} and closes with Esc.
      </p>
      <Sub>Taking it back</Sub>
      <p>
        Removing a highlight or deleting a note offers Undo. Undo restores the same mark or note, and says so, rather than replacing a newer
        mark.
      </p>
      <Sub>Finding your highlights again</Sub>
      <p>
        Highlights
        <Key id="highlight.list" /> is in the Bible menu, the palette and a tab of the Library. They are grouped by colour or by book; the box
        finds them by words, reference or colour name, and Remove offers Undo.
      </p>
      <Sub>What a note is attached to</Sub>
      <p>
        A verse, a chapter or a whole book: you choose when you write it. The panel lists book and chapter notes before verse notes. In Study
        a verse you have written about is marked in the text; Read shows no marks.
      </p>
      <Sub>Finding your notes again</Sub>
      <p>
        The Notes view
        <Key id="view.notes" /> or All notes… lists them by Reference or by Recent, with a search box, and Edit and Delete with Undo. Export…
        writes them as a Markdown document wherever you choose to save it.
      </p>
      <Sub>When the text underneath moves</Sub>
      <p>A note whose words have changed in a new edition of the text is shown as needing attention. It is never silently moved or discarded.</p>
      <Sub>Bookmarks</Sub>
      <p>
        A bookmark is a place to go back to, with a label if you like, made from a selection or the verse panel. The list opens from the
        ribbon
        <Key id="bookmark.list" /> and searches references, labels and opening words. New group… gathers bookmarks for a piece of work;
        arrows order them within a group, an order that sorting does not disturb. Deleting a group keeps its bookmarks.
      </p>
      <p>To have all of this on your other devices too, see “Sync &amp; your notes on other devices”.</p>
    </Pane>
  );
}

export function SyncHelp() {
  const w = useWording();
  return (
    <Pane title="Sync & your notes on other devices">
      <Sub>Where your notes live</Sub>
      <p>
        In a file of their own on this device, apart from the scripture. There is no account and no telemetry, and a new edition of the text
        does not touch them.
      </p>
      <Sub>A folder, not an account</Sub>
      <p>
        Settings → Sync points Ostrane at a folder that something else keeps in step between your machines — a folder on a cloud drive, a
        network share, or a USB stick you carry between them. Each device writes one file of its own there and reads the others’. There is
        no server, and nothing is synced until you choose a folder. The folder is read at start, when you come back to the app, within a
        second or so of another device writing, and a couple of seconds after you stop typing. When two devices edit one note, both versions
        survive and the one that lost is offered back to you. Settings → Sync says whether it is working and, in words, what went wrong —
        an unmounted drive or a moved folder would otherwise look like silence.
      </p>
      <Sub>Another computer</Sub>
      <p>Another computer joins by choosing the same folder. A device that cannot choose a folder can still carry your notes with Export… and Import….</p>
      <Sub>One file, by hand</Sub>
      <p>
        Settings → Sync → Export…, or File → Export Notes…, writes every highlight, note and bookmark to one file, and Import… reads one back.
        Importing merges, so importing the same file twice changes nothing.
      </p>
      <Sub>A document you can read anywhere</Sub>
      <p>
        Export as Markdown… writes a readable document: each passage under its reference, the verse quoted exactly, then its highlight colour,
        bookmark and note. This book only… limits it to the book you are reading. It is not for importing.
      </p>
      <Sub>Where you were reading</Sub>
      <p>
        Each device’s file says where it was reading, and a newer place elsewhere is offered as “Continue from {otherDevice(w)} — Luke 4?”,
        never taken without asking.
      </p>
    </Pane>
  );
}

export function TopicsHelp() {
  const w = useWording();
  return (
    <Pane title="Topics">
      <p>
        The topical index is a compilation of thousands of subjects, each with the citations gathered under it. It comes with the reference
        edition.
      </p>
      <Sub>Where it opens</Sub>
      <p>
        On a desktop it opens in a second window kept beside the text, and {w.touch ? 'tapping' : 'pressing'} a citation moves the reading
        window. In a narrow window it takes the place of the text, with “← Reading” at the top; after following a citation from there, a
        “← Back to …” button at the foot of the text returns to the topic. Search for a subject or browse by the A–Z strip; a subject shows
        its own verses and those of the subjects directly beneath it.
      </p>
      <Sub>Studying a subject</Sub>
      <p>
        Read verse opens a citation’s words under it, and Read all does it for every citation. A citation you have followed is ticked until
        you leave the subject, and the way-back bar offers “← Back to” and “Next →”.
      </p>
      <Sub>Citations are shown as published</Sub>
      <p>
        As the compiler wrote them. No verse text is stored with a citation: what you see is read from the scripture database at that
        moment.
      </p>
    </Pane>
  );
}

const PANES: Record<HelpTopic, () => ReactNode> = {
  'Getting started': () => <GettingStarted />,
  Reading: () => <Reading />,
  'Finding a passage': () => <FindingAPassage />,
  'Highlights & notes': () => <HighlightsAndNotes />,
  'Sync & your notes on other devices': () => <SyncHelp />,
  Topics: () => <TopicsHelp />,
};

const ITEMS = HELP_TOPICS.map((t) => ({ id: t, name: t }));

export function HelpScreen({ topic, onClose }: { topic?: HelpTopic; onClose: () => void }) {
  const [current, setCurrent] = useState<HelpTopic | null>(topic ?? null);
  const item = ITEMS.find((i) => i.id === current) ?? null;
  return (
    <RailPane
      label="Help"
      items={ITEMS}
      current={item}
      onCurrent={(i) => setCurrent(i === null ? null : (i.id as HelpTopic))}
      renderPane={(i) => PANES[i.id as HelpTopic]()}
      onClose={onClose}
    />
  );
}
