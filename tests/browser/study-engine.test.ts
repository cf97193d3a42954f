// The Library over the real store: a bookmark switched on again is a new record, so Undo must
// put it back into its group at its place itself.
import { describe, expect, it } from 'vitest';
import { engineSuite } from './engine-suite';

const suite = engineSuite();

async function ask<T>(name: string, args: Record<string, unknown> = {}): Promise<T> {
  const reply = JSON.parse(await suite.engine.request(name, JSON.stringify(args))) as { ok: boolean; value: T; error: string };
  if (!reply.ok) throw new Error(reply.error);
  return reply.value;
}

describe('the Library over the real store', () => {
  it('brings a removed bookmark back with its label, in its group, at its place', async () => {
    const made: { id: string }[] = [];
    for (const [verseId, label] of [
      [43003016, 'for God so loved'],
      [43003017, ''],
      [43003018, ''],
    ] as const)
      made.push(await ask('setBookmark', { args: { verseId, label, on: true } }));
    const group = await ask<{ id: string }>('setBookmarkGroup', { args: { id: null, name: 'John three', delete: false } });
    for (const b of made) await ask('setBookmarkGroupMember', { args: { groupId: group.id, bookmarkId: b.id, on: true } });

    const { page, problems } = await suite.open();
    await page.waitForSelector('.qw-chrome');
    await page.keyboard.press('Control+Shift+D');
    const section = page.getByRole('dialog', { name: 'Library' }).getByRole('region', { name: 'John three' });
    await section.locator('[data-library-row]').nth(2).waitFor();
    const first = section.locator('[data-library-row]').first();
    const reference = (await first.locator('.qw-chrome-library-row-ref').textContent()) ?? '';
    expect(reference).toBe('John 3:16');
    await first.getByRole('button', { name: `Remove bookmark on ${reference}` }).click();
    await page.getByText(`Bookmark on ${reference} removed.`, { exact: true }).waitFor();
    await page.getByRole('button', { name: 'Undo' }).click();
    await page.getByText('Bookmark restored.', { exact: true }).waitFor();

    const bookmarks = await ask<{ id: string; verseId: number; label: string }[]>('listBookmarks');
    const back = bookmarks.find((b) => b.verseId === 43003016)!;
    expect(back.id).not.toBe(made[0]!.id);
    expect(back.label).toBe('for God so loved');
    const groups = await ask<{ id: string; bookmarkIds: string[] }[]>('listBookmarkGroups');
    // The store may keep a removed member's id in the group; the Library skips ids it does not list.
    const live = new Set(bookmarks.map((b) => b.id));
    expect(groups.find((g) => g.id === group.id)?.bookmarkIds.filter((id) => live.has(id))).toEqual([back.id, made[1]!.id, made[2]!.id]);
    await page.keyboard.press('Escape');
    await page.keyboard.press('Control+Shift+D');
    const again = page.getByRole('dialog', { name: 'Library' }).getByRole('region', { name: 'John three' });
    await again.locator('[data-library-row]').nth(2).waitFor();
    expect(await again.locator('.qw-chrome-library-row-ref').allTextContents()).toEqual(['John 3:16', 'John 3:17', 'John 3:18']);
    expect(await again.locator('.qw-chrome-bookmark-label').allTextContents()).toEqual(['for God so loved']);
    expect(await again.locator('.qw-chrome-bookmark-count').textContent()).toBe('3');
    expect(problems).toEqual([]);
    await page.close();
  });
});
