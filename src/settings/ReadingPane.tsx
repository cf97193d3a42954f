import { Segmented } from '../chrome/Segmented';
import { Switch } from '../chrome/Switch';
import { useCoarsePointer } from '../shared/layout';
import { DEFAULT_SIZE, SIZE_STEPS, type Prefs } from '../shared/prefs';
import { usePrefs, useScriptureSize } from '../shared/prefs-provider';
import { Group, Row } from './Row';

type SwitchKey = {
  [K in keyof Prefs]: Prefs[K] extends boolean ? K : never;
}[keyof Prefs];

function PrefSwitch({ label, pref }: { label: string; pref: SwitchKey }) {
  const { prefs, setPref } = usePrefs();
  return <Switch label={label} checked={prefs[pref]} onChange={(v) => setPref(pref, v)} />;
}

/** The ladder position of a size: the step it is, or the nearest below it. */
export function sizeIndex(size: number): number {
  let at = 0;
  SIZE_STEPS.forEach((s, i) => {
    if (s <= size) at = i;
  });
  return at;
}

export function ReadingPane() {
  const { prefs, setPref } = usePrefs();
  const { size } = useScriptureSize();
  const coarse = useCoarsePointer();
  const index = sizeIndex(size);
  const fill = `${(index / (SIZE_STEPS.length - 1)) * 100}%`;
  return (
    <Group title="Reading">
      <Row label="Presentation" description="Study keeps the verse numbers, headings, footnotes and cross-references. Read is the Reader's Edition.">
        <Segmented
          label="Presentation"
          value={prefs['read.presentation']}
          options={[
            { value: 'study', label: 'Study' },
            { value: 'read', label: 'Read' },
          ]}
          onChange={(v) => setPref('read.presentation', v)}
        />
      </Row>
      <Row label="Size" description={coarse ? `Size ${size}` : String(size)}>
        <input
          type="range"
          className="zvo-slider"
          aria-label="Size"
          min={0}
          max={SIZE_STEPS.length - 1}
          step={1}
          value={index}
          ref={(el) => el?.style.setProperty('--zvo-slider-fill', fill)}
          onChange={(e) => setPref('read.scriptureSize', SIZE_STEPS[Number(e.currentTarget.value)] ?? DEFAULT_SIZE)}
        />
        <button type="button" className="zvo-btn zvo-btn-ghost" onClick={() => setPref('read.scriptureSize', DEFAULT_SIZE)}>
          Reset
        </button>
      </Row>
      <Row label="Column width" description="How wide the column of text runs. Book is the typeset edition's.">
        <Segmented
          label="Column width"
          value={prefs['read.measure']}
          options={[
            { value: 'narrow', label: 'Narrow' },
            { value: 'book', label: 'Book' },
            { value: 'wide', label: 'Wide' },
          ]}
          onChange={(v) => setPref('read.measure', v)}
        />
      </Row>
      <Row label="Line spacing" description="The space between lines of scripture.">
        <Segmented
          label="Line spacing"
          value={prefs['read.leading']}
          options={[
            { value: 'tight', label: 'Tight' },
            { value: 'book', label: 'Book' },
            { value: 'loose', label: 'Loose' },
          ]}
          onChange={(v) => setPref('read.leading', v)}
        />
      </Row>
      <Row label="Section headings" description="The editorial headings above passages. They are the publisher's, not scripture.">
        <PrefSwitch label="Section headings" pref="read.sectionHeadings" />
      </Row>
      <Row label="Notes at the end of a chapter" description="The translation notes gathered beneath each chapter.">
        <PrefSwitch label="Notes at the end of a chapter" pref="read.chapterEndFootnotes" />
      </Row>
      <p className="zvo-setting-desc qw-chrome-setting-note">
        Verse numbers and justification apply in <strong>Read</strong>.
        {prefs['read.presentation'] === 'study' && ' You are in Study, where neither switch changes the page.'}
      </p>
      <Row label="Verse numbers" description="Shown in Read. Study always keeps them — they are how a reference is found.">
        <PrefSwitch label="Verse numbers" pref="read.verseNumbers" />
      </Row>
      <Row label="Justify" description="Flush both edges, in Read. A column too narrow for it stays ragged rather than opening rivers.">
        <PrefSwitch label="Justify" pref="read.justify" />
      </Row>
      <Row label="Words of Christ in blue" description="The way the printed edition sets them. Turning this off leaves the words in the ordinary ink.">
        <PrefSwitch label="Words of Christ in blue" pref="read.wordsOfChrist" />
      </Row>
      <Row
        label="Tap to show the toolbars"
        description={
          coarse
            ? 'Tapping a blank part of the page, beside or between the verses, hides and shows the bars. Tapping a verse selects it. Focus in the menu hides them too.'
            : 'On a touch screen, tapping a blank part of the page hides and shows the bars. A mouse and keyboard use Focus in the View menu, and Escape to leave it.'
        }
      >
        <PrefSwitch label="Tap to show the toolbars" pref="read.tapToToggleChrome" />
      </Row>
      <Row
        label="Include the reference when copying"
        description="Copying selected verses adds the reference underneath, as Copy with reference does. Sharing a passage always includes it."
      >
        <PrefSwitch label="Include the reference when copying" pref="read.copyIncludesReference" />
      </Row>
    </Group>
  );
}
