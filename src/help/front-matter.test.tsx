import { cleanup, fireEvent, render as renderBare, screen, waitFor } from '@testing-library/react';
import type { ReactElement } from 'react';
import { afterEach, describe, expect, it, vi, beforeEach } from 'vitest';
import { CommandRegistry, type CommandContext } from '../commands/registry';
import { registryWrapper } from '../commands/context.fixture';
import { FrontMatter, FrontMatterScreen } from './FrontMatter';
import { PREFACE } from './front-matter-data';
import type { FrontMatterPage } from './front-matter-types';

let registry = new CommandRegistry();
beforeEach(() => {
  registry = new CommandRegistry();
});
const render = (ui: ReactElement) => renderBare(ui, { wrapper: registryWrapper(registry) });

function installAbout(run: () => unknown) {
  registry.register([{ id: 'app.about', label: 'About Ostrane Bible', group: 'App', run }]);
  registry.setContext({} as CommandContext);
}

afterEach(() => {
  cleanup();
});

describe('the front matter', () => {
  it('draws headings, quotations with their levels and reference, paragraphs and spans as text', () => {
    const page: FrontMatterPage = {
      title: 'T',
      blocks: [
        { kind: 'quote', lines: [{ poet: 1, spans: [{ text: 'one' }] }, { poet: 2, spans: [{ text: 'two' }] }], ref: 'Psalm 1:1' },
        { kind: 'quote', lines: [{ poet: null, spans: [{ text: 'prose' }] }], ref: null },
        { kind: 'h2', spans: [{ text: 'Sub' }] },
        { kind: 'p', spans: [{ text: 'See ' }, { text: '<b>x</b>', em: true }, { text: 'https://example.org/', url: true }] },
        { kind: 'p', spans: [{ text: 'Yours,\n\nUs' }], signoff: true },
      ],
    };
    const { container } = render(<FrontMatter page={page} />);
    expect(screen.getByRole('heading', { level: 2 }).textContent).toBe('T');
    expect(screen.getByRole('heading', { level: 3 }).textContent).toBe('Sub');
    expect(Array.from(container.querySelectorAll('.qw-chrome-frontmatter-line')).map((l) => l.getAttribute('data-poet'))).toEqual(['1', '2', null]);
    expect(Array.from(container.querySelectorAll('figcaption')).map((f) => f.textContent)).toEqual(['Psalm 1:1']);
    expect(container.querySelector('em')?.textContent).toBe('<b>x</b>');
    expect(container.querySelector('b, a')).toBeNull();
    expect(container.querySelector('.qw-chrome-frontmatter-url')?.textContent).toBe('https://example.org/');
    expect(container.querySelector('.qw-chrome-frontmatter-signoff')?.textContent).toBe('Yours,\n\nUs');
  });

  it('labels the article with its title; only About the translation offers the way to About', async () => {
    const run = vi.fn();
    installAbout(run);
    const { rerender } = render(<FrontMatterScreen page="preface" />);
    expect(screen.getByRole('article', { name: PREFACE.title })).toBeDefined();
    expect(screen.queryByRole('button', { name: 'Version, copyright and licences →' })).toBeNull();
    rerender(<FrontMatterScreen page="aboutBsb" />);
    fireEvent.click(screen.getByRole('button', { name: 'Version, copyright and licences →' }));
    await waitFor(() => expect(run).toHaveBeenCalledTimes(1));
  });

  it('logs a failing About command and changes nothing else', async () => {
    installAbout(() => Promise.reject(new Error('no')));
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    render(<FrontMatterScreen page="aboutBsb" />);
    fireEvent.click(screen.getByRole('button', { name: 'Version, copyright and licences →' }));
    await waitFor(() => expect(errors).toHaveBeenCalledWith('ostrane: opening About from the front matter failed', expect.any(Error)));
  });
});
